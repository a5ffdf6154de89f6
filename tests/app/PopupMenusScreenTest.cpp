// Popup menus in the real program on an X server (Xvfb) under openbox, as a user meets them.
// The context menus of the setting dialogs' lists: each dialog is opened from the menu bar
// with the mouse, a right click sent with xdotool on a line opens the list's menu, which is
// painted live over the modal dialog (its entries not greyed, the entry under the pointer
// highlighted), and an entry is chosen with the mouse or with the keys; what the list paints
// afterwards, and what OK keeps (keyboard.ini, the menu order in the settings file), show the
// command ran. The dialogs run for the user's input (TARVOK2_AUTOMATION_DIALOGS=1); every
// text is read from what the program painted. And a key released over a pane's menu ends the
// pane's key hold. Skipped where Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The X id of the shown window with exactly this title (one without pattern characters);
// empty when there is none.
QString windowTitled(const QString& display, const std::string& title)
{
    return findWindow(display, "^" + QString::fromStdString(title) + "$");
}

// A list cell's text without the check box painted before it.
std::string cellText(const std::string& painted)
{
    return painted.rfind("[x] ", 0) == 0 || painted.rfind("[ ] ", 0) == 0 ? painted.substr(4) : painted;
}

class DialogRun {
public:
    // settings: more sections of tarvok2.ini; prepare: more of the installation.
    DialogRun(const QString& display, const std::string& settings = {},
        const std::function<void(ProgramRun&)>& prepare = {})
        : program(display, sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}), settings,
              [&](ProgramRun& run) {
                  run.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
                  if (prepare)
                      prepare(run);
              })
    {
    }

    size_t mark() const { return program.painted().size(); }

    // The last drawing of a text painted since `from` (a list cell may have its check box
    // before it), once there is one.
    std::optional<Painted> waitFor(const std::string& text, size_t from)
    {
        std::optional<Painted> found;
        waitUntil([&] {
            const std::vector<Painted> painted = program.painted();
            for (size_t i = from; i < painted.size(); ++i)
                if (cellText(painted[i].text) == text)
                    found = painted[i];
            return found.has_value();
        });
        return found;
    }
    void pointAt(const Painted& p)
    {
        program.input({"mousemove", QString::number(p.x + std::min(p.width / 2, 60)), QString::number(p.centreY())});
    }
    void click(const Painted& p, int button = 1)
    {
        pointAt(p);
        program.input({"click", QString::number(button)});
    }

    // Opens a menu of the bar by its caption (the highest drawing of it); the mark its entries
    // are painted after.
    size_t openBarMenu(const std::string& caption)
    {
        std::optional<Painted> bar;
        for (const Painted& p : program.painted())
            if (p.text == caption && (!bar || p.y < bar->y))
                bar = p;
        EXPECT_TRUE(bar) << caption << " not painted";
        const size_t from = mark();
        if (bar)
            click(*bar);
        return from;
    }
    // The menu bar's caption, then the entry of its menu.
    void chooseFromBar(const std::string& caption, const std::string& entry)
    {
        const size_t from = openBarMenu(caption);
        const auto item = waitFor(entry, from);
        ASSERT_TRUE(item) << entry << " not painted";
        click(*item);
    }

    // Opens a dialog from the bar; the mark its painting starts at.
    size_t openDialog(const std::string& caption, const std::string& title)
    {
        const size_t from = mark();
        chooseFromBar(caption, title);
        EXPECT_TRUE(waitUntil([&] { return !windowTitled(program.display, title).isEmpty(); })) << title << " did not open";
        return from;
    }

    // Opens an export's dialog from ファイル > ファイル出力 > title; the mark its painting starts at.
    size_t openExportDialog(const std::string& title)
    {
        const auto exports = waitFor("ファイル出力", openBarMenu("ファイル"));
        EXPECT_TRUE(exports) << "ファイル出力 not painted";
        if (!exports)
            return mark();
        size_t from = mark();
        pointAt(*exports);
        const auto entry = waitFor(title, from);
        EXPECT_TRUE(entry) << title << " not painted";
        if (!entry)
            return mark();
        from = mark();
        click(*entry);
        EXPECT_TRUE(waitUntil([&] { return !windowTitled(program.display, title).isEmpty(); })) << title << " did not open";
        return from;
    }

    // The lines of a list's first column as last painted since `from`, top to bottom: the
    // column is where `line` was painted.
    std::vector<std::string> lines(const std::string& line, size_t from)
    {
        const auto anchor = waitFor(line, from);
        if (!anchor)
            return {};
        std::map<int, std::string> byY;
        const std::vector<Painted> painted = program.painted();
        for (size_t i = from; i < painted.size(); ++i)
            if (painted[i].x == anchor->x && painted[i].width == anchor->width)
                byY[painted[i].y] = painted[i].text;
        std::vector<std::string> out;
        for (const auto& [y, text] : byY)
            out.push_back(text);
        return out;
    }
    // The text last painted in the cell right of a line's first cell.
    std::string besides(const std::string& line, size_t from)
    {
        const auto name = waitFor(line, from);
        if (!name)
            return "(no line)";
        std::string text = "(no cell)";
        const std::vector<Painted> painted = program.painted();
        for (size_t i = from; i < painted.size(); ++i)
            // Past the first cell and its grid line.
            if (const int right = name->x + name->width;
                painted[i].y == name->y && painted[i].x >= right && painted[i].x <= right + 2)
                text = painted[i].text;
        return text;
    }

    // Right-clicks a line and waits for its menu; the entries as painted, by text.
    std::map<std::string, Painted> openMenuOn(const std::string& line, size_t from, const std::vector<std::string>& entries)
    {
        std::map<std::string, Painted> shown;
        const auto at = waitFor(line, from);
        EXPECT_TRUE(at) << line << " not painted";
        if (!at)
            return shown;
        const size_t before = mark();
        click(*at, 3);
        for (const std::string& entry : entries)
            if (const auto p = waitFor(entry, before))
                shown.emplace(entry, *p);
        EXPECT_EQ(shown.size(), entries.size()) << "the menu of " << line << " is not painted";
        return shown;
    }

    // Dark text on the light menu: live (a greyed entry's text is light grey).
    int darkPixels(const Painted& entry) { return darkPixels(shot(), entry); }
    static int darkPixels(const QImage& s, const Painted& entry)
    {
        int dark = 0;
        for (int y = entry.y + 2; !s.isNull() && y < entry.y + entry.height - 2; ++y)
            for (int x = entry.x; x < entry.x + entry.width; ++x)
                dark += qRed(s.pixel(x, y)) < 90 && qGreen(s.pixel(x, y)) < 90 && qBlue(s.pixel(x, y)) < 90;
        return dark;
    }
    // The pointer over an entry lights it with the selection colour.
    bool highlightsUnderPointer(const Painted& entry)
    {
        pointAt(entry);
        return waitUntil([&] {
            const QImage s = shot();
            return !s.isNull() && near(s.pixel(entry.x + 3, entry.centreY()), 48, 140, 198, 40);
        }, kScreenWaitMs);
    }
    // The entry is live: painted dark, lit under the pointer.
    void expectLive(const Painted& entry, const std::string& what)
    {
        EXPECT_GE(darkPixels(entry), 10) << what << ": the entry is drawn greyed";
        EXPECT_TRUE(highlightsUnderPointer(entry)) << what << ": the entry is not lit under the pointer";
    }
    // Chooses the entry that is `downs` Down keys from the top, the pointer off the menu.
    void chooseWithKeys(const Painted& first, int downs)
    {
        // The pointer leaving the menu takes its highlight along.
        program.input({"mousemove", QString::number(first.x - 40), QString::number(first.y - 40)});
        waitUntil([&] {
            const QImage s = shot();
            return !s.isNull() && !near(s.pixel(first.x + 3, first.centreY()), 48, 140, 198, 40);
        }, kScreenWaitMs);
        for (int i = 0; i < downs; ++i)
            program.input({"key", "Down"});
        program.input({"key", "Return"});
    }

    void pressOk(size_t from)
    {
        const auto ok = waitFor("OK", from);
        ASSERT_TRUE(ok) << "no OK button painted";
        click(*ok);
    }

    QImage shot()
    {
        const fs::path png = program.run.root / "screen.png";
        return shoot(program.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
    }

    PaintedRun program;
};

} // namespace

TEST(PopupMenusScreen, TheShortcutListsMenuResetsOneKeyAndAllKeysAndOkKeepsTheDefaults)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // Save on F2 and open on F3 instead of their own Ctrl+S and Ctrl+O.
    DialogRun dialog(server.display, {}, [](ProgramRun& run) {
        run.writeFile(run.dataFolder() / "keyboard.ini",
            "[shortcut.0]\r\nname=ファイル:プロジェクトを保存\r\ncode=113\r\n"
            "[shortcut.1]\r\nname=ファイル:プロジェクトを開く\r\ncode=114\r\n");
    });
    ASSERT_TRUE(dialog.program.started) << dialog.program.run.standardError();
    const std::string save = "ファイル:プロジェクトを保存", open = "ファイル:プロジェクトを開く";
    const std::string one = "ショートカットキーを標準に戻す", all = "全てのショートカットキーを標準に戻す";

    // The line under the pointer is highlighted; sorting by the key column (twice: the keys
    // come first when descending) moves the highlight with the entry, not left on its place.
    // Escape (cancel) then leaves the table's order for the steps below.
    {
        const size_t shown = dialog.openDialog("設定", "ショートカットキーの設定");
        const auto saveLine = dialog.waitFor(save, shown), openLine = dialog.waitFor(open, shown);
        const auto firstLine = dialog.waitFor("ファイル:プロジェクトを新規作成", shown);
        const auto saveKey = dialog.waitFor("F2", shown);
        ASSERT_TRUE(saveLine && openLine && firstLine && saveKey);
        // The key column's header: one line above the first line, over the keys.
        Painted keyHeader = *saveKey;
        keyHeader.y = firstLine->y - (openLine->y - firstLine->y);
        // Near the first cell's right end (a cell's text is drawn in the cell's whole width), right
        // of the name: the line's ground, lit in the selection's blue.
        const int groundX = saveLine->x + saveLine->width - 20;
        auto litAt = [&](const QImage& s, int y) { return !s.isNull() && near(s.pixel(groundX, y), 48, 140, 198, 40); };
        dialog.pointAt(*saveLine);
        EXPECT_TRUE(waitUntil([&] {
            const QImage s = dialog.shot();
            return litAt(s, saveLine->centreY()) && !litAt(s, openLine->centreY());
        })) << "the line under the pointer is not highlighted";
        // Ascending first: the keyless commands lead and the entry goes out of sight.
        size_t sorted = dialog.mark();
        dialog.click(keyHeader);
        EXPECT_TRUE(waitUntil([&] { return dialog.mark() > sorted; })) << "the list was not painted again";
        sorted = dialog.mark();
        dialog.click(keyHeader);
        std::optional<Painted> sortedSave;
        EXPECT_TRUE(waitUntil([&] {
            sortedSave = dialog.waitFor(save, sorted);
            return sortedSave && sortedSave->y != saveLine->y;
        })) << "the sort did not move the entry";
        ASSERT_TRUE(sortedSave);
        EXPECT_TRUE(waitUntil([&] {
            const QImage s = dialog.shot();
            return litAt(s, sortedSave->centreY()) && !litAt(s, saveLine->centreY());
        })) << "the highlight did not follow the entry";
        dialog.program.input({"key", "Escape"});
        EXPECT_TRUE(waitUntil([&] { return windowTitled(server.display, "ショートカットキーの設定").isEmpty(); }));
    }

    const size_t shown = dialog.openDialog("設定", "ショートカットキーの設定");
    EXPECT_EQ(dialog.besides(save, shown), "F2");
    EXPECT_EQ(dialog.besides(open, shown), "F3");

    // One key back: the mouse chooses the entry on the save line.
    auto menu = dialog.openMenuOn(save, shown, {one, all});
    ASSERT_EQ(menu.size(), 2u);
    dialog.expectLive(menu.at(one), one);
    dialog.expectLive(menu.at(all), all);
    size_t from = dialog.mark();
    dialog.click(menu.at(one));
    EXPECT_TRUE(waitUntil([&] { return dialog.besides(save, from) == "Ctrl+S"; })) << dialog.besides(save, from);
    EXPECT_EQ(dialog.besides(open, from), "F3");

    // Every key back: the keys choose the second entry (past the separator).
    menu = dialog.openMenuOn(open, shown, {one, all});
    ASSERT_EQ(menu.size(), 2u);
    from = dialog.mark();
    dialog.chooseWithKeys(menu.at(one), 2);
    EXPECT_TRUE(waitUntil([&] { return dialog.besides(open, from) == "Ctrl+O"; })) << dialog.besides(open, from);
    EXPECT_EQ(dialog.besides(save, from), "Ctrl+S");

    // A key without a name pressed in a key cell leaves the cell empty, and is no fault of
    // the program's key table: nothing is warned about.
    const auto close = dialog.waitFor("ファイル:プロジェクトを閉じる", shown);
    ASSERT_TRUE(close);
    dialog.program.input({"mousemove", QString::number(close->x + close->width + 20), QString::number(close->centreY())});
    dialog.program.input({"click", "1"});
    dialog.program.input({"key", "Pause"});
    EXPECT_EQ(logCount(dialog.program.run, "invalid shortcut key code"), 0u);
    // Escape is such a key too: the cell takes it (the command keeps no key), the dialog stays.
    dialog.program.input({"key", "Escape"});
    dialog.program.settle();
    EXPECT_FALSE(windowTitled(server.display, "ショートカットキーの設定").isEmpty()) << "Escape closed the dialog";

    // OK: no key differs from its default, so keyboard.ini keeps no command.
    dialog.pressOk(shown);
    const fs::path keyboard = dialog.program.run.dataFolder() / "keyboard.ini";
    EXPECT_TRUE(waitUntil([&] { return !contains(dialog.program.run.readFile(keyboard), "shortcut."); }))
        << dialog.program.run.readFile(keyboard);
    // The File menu shows the keys again, and Ctrl+S saves.
    from = dialog.openBarMenu("ファイル");
    EXPECT_TRUE(dialog.waitFor("プロジェクトを保存\tCtrl+S", from));
    EXPECT_TRUE(dialog.waitFor("プロジェクトを開く\tCtrl+O", from));
    dialog.program.input({"key", "Escape"});
    EXPECT_FALSE(dialog.program.save().empty());
    dialog.program.finish();
}

TEST(PopupMenusScreen, EachMenuOrderDialogsListMenuReordersGroupsAndShowsItsEntries)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // Labels on some colours and time-control presets, one effect hidden, one reader's own
    // extensions; three presets beside the program.
    DialogRun dialog(server.display,
        "[Color.red]\r\nlabel=warm\r\n[Color.yellow]\r\nlabel=warm\r\n[Color.aqua]\r\nlabel=cool\r\n"
        "[Color.blue]\r\nlabel=cool\r\n[Params.in]\r\nlabel=ease\r\n[Params.out]\r\nlabel=ease\r\n"
        "[Effect.図形]\r\nhide=1\r\n",
        [](ProgramRun& run) {
            run.writeFile(run.root / "preset.params", "in=0.42,0,0.42,0\r\nout=0.1,0.2,0.3,0.4\r\nmid=0.5,0.5,0.5,0.5\r\n");
        });
    ASSERT_TRUE(dialog.program.started) << dialog.program.run.standardError();
    const std::vector<std::string> entries = {"先頭に移動", "最後に移動", "同じラベルの項目を全て先頭に移動",
        "同じラベルの項目を全て最後に移動", "全ての項目をラベルのグループで纏める", "全ての項目の表示を有効にする",
        "全ての項目の表示を無効にする"};
    // How many Down keys from the top reach an entry (the separators are passed over).
    auto downs = [&](const std::string& entry) {
        return int(std::find(entries.begin(), entries.end(), entry) - entries.begin()) + 1;
    };
    // Opens the line's menu, checks every entry is live, and chooses one with the mouse or
    // the keys; the mark the list's painting after it starts at.
    auto command = [&](const std::string& line, size_t from, const std::string& entry, bool withKeys) {
        auto menu = dialog.openMenuOn(line, from, entries);
        if (menu.size() != entries.size())
            return dialog.mark();
        const QImage screen = dialog.shot();
        for (const auto& [text, painted] : menu)
            EXPECT_GE(DialogRun::darkPixels(screen, painted), 10) << text << " is drawn greyed";
        EXPECT_TRUE(dialog.highlightsUnderPointer(menu.at(entry))) << entry << " is not lit under the pointer";
        const size_t after = dialog.mark();
        if (withKeys)
            dialog.chooseWithKeys(menu.at(entries.front()), downs(entry));
        else
            dialog.click(menu.at(entry));
        return after;
    };
    auto linesBecome = [&](const std::string& anyLine, size_t from, const std::vector<std::string>& expected) {
        std::vector<std::string> shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = dialog.lines(anyLine, from);
            shown.resize(std::min(shown.size(), expected.size()));
            return shown == expected;
        })) << ::testing::PrintToString(shown);
    };
    auto closeWithOk = [&](const std::string& title, size_t from) {
        dialog.pressOk(from);
        EXPECT_TRUE(waitUntil([&] { return windowTitled(server.display, title).isEmpty(); })) << title << " stayed open";
    };

    // Movements: one to the top with the mouse, one to the bottom with the keys.
    std::string title = "トラックバー移動メニューの設定";
    size_t shown = dialog.openDialog("設定", title);
    size_t after = command("ランダム移動", shown, "先頭に移動", false);
    linesBecome("ランダム移動", after, {"[x] ランダム移動", "[x] 移動無し", "[x] 直線移動"});
    after = command("直線移動", shown, "最後に移動", true);
    linesBecome("ランダム移動", after,
        {"[x] ランダム移動", "[x] 移動無し", "[x] 直線移動(時間制御)", "[x] 補間移動", "[x] 補間移動(時間制御)",
            "[x] 瞬間移動", "[x] 移動量指定", "[x] 直線移動"});
    closeWithOk(title, shown);

    // Preset colours: the cool ones to the top, then every label gathered.
    title = "プリセット色メニューの設定";
    shown = dialog.openDialog("設定", title);
    after = command("blue", shown, "同じラベルの項目を全て先頭に移動", false);
    linesBecome("blue", after, {"[x] aqua", "[x] blue", "[x] white", "[x] red", "[x] yellow", "[x] green"});
    after = command("white", shown, "全ての項目をラベルのグループで纏める", true);
    linesBecome("blue", after,
        {"[x] aqua", "[x] blue", "[x] white", "[x] green", "[x] magenta", "[x] black", "[x] red", "[x] yellow"});
    closeWithOk(title, shown);

    // Time-control presets: the eased ones to the bottom.
    title = "時間制御メニューの設定";
    shown = dialog.openDialog("設定", title);
    after = command("in", shown, "同じラベルの項目を全て最後に移動", true);
    linesBecome("in", after, {"[x] mid", "[x] in", "[x] out"});
    closeWithOk(title, shown);

    // Fonts: every one hidden.
    title = "フォントメニューの設定";
    shown = dialog.openDialog("設定", title);
    after = command("DejaVu Sans", shown, "全ての項目の表示を無効にする", false);
    EXPECT_TRUE(waitUntil([&] {
        const auto lines = dialog.lines("DejaVu Sans", after);
        return !lines.empty()
            && std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[ ] ", 0) == 0; });
    })) << ::testing::PrintToString(dialog.lines("DejaVu Sans", after));
    closeWithOk(title, shown);

    // Effects: the hidden figure shown again.
    title = "オブジェクト追加メニューの設定";
    shown = dialog.openDialog("設定", title);
    EXPECT_TRUE(dialog.waitFor("図形", shown) && dialog.waitFor("図形", shown)->text == "[ ] 図形");
    after = command("テキスト", shown, "全ての項目の表示を有効にする", true);
    EXPECT_TRUE(waitUntil([&] {
        const auto figure = dialog.waitFor("図形", after);
        return figure && figure->text == "[x] 図形";
    }));
    closeWithOk(title, shown);

    // What OK applied reaches the settings file.
    dialog.program.finish();
    const std::string ini = dialog.program.run.readFile(dialog.program.run.dataFolder() / "tarvok2.ini");
    EXPECT_EQ(ScreenSession::value(ini, "Movement.ランダム移動", "order"), "0");
    EXPECT_EQ(ScreenSession::value(ini, "Movement.直線移動", "order"), "7");
    EXPECT_EQ(ScreenSession::value(ini, "Color.aqua", "order"), "0");
    EXPECT_EQ(ScreenSession::value(ini, "Color.yellow", "order"), "7");
    EXPECT_EQ(ScreenSession::value(ini, "Params.mid", "order"), "0");
    EXPECT_EQ(ScreenSession::value(ini, "Font.DejaVu Sans", "hide"), "1");
    EXPECT_EQ(ScreenSession::value(ini, "Effect.図形", "hide"), "0");
}

// A reader with settings of its own (a test plugin that writes the id of the window it was
// given as owner) has the entry live; its settings open over the dialog; when they fail, the
// error is shown and the dialog goes on.
TEST(PopupMenusScreen, TheInputPluginListsMenuMovesReadersResetsExtensionsAndOpensAReadersSettings)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    DialogRun dialog(server.display, "[Input.WIC image file reader]\r\next=png\r\n", [](ProgramRun& run) {
        const fs::path folder = run.dataFolder() / "Plugin", plugin = folder / "owner_input_fixture.tvi2";
        fs::create_directories(folder);
        // Neither may others write: the program would refuse them.
        fs::permissions(folder, fs::perms::owner_all);
        fs::copy_file(fs::path(TARVOK2_TEST_PLUGIN_DIR) / plugin.filename(), plugin, fs::copy_options::overwrite_existing);
        fs::permissions(plugin, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        run.writeFile(run.dataFolder() / "module.ini",
            "[owner_input_fixture.tvi2]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(plugin.string()) + "\r\n");
        run.environment.insert("TARVOK2_TEST_OWNER_FILE", QString::fromStdString((run.root / "owner.txt").string()));
        run.environment.insert("TARVOK2_TEST_OWNER_FAULT", "1");
    });
    ASSERT_TRUE(dialog.program.started) << dialog.program.run.standardError();
    const std::vector<std::string> entries = {"先頭に移動", "最後に移動", "拡張子を標準に戻す", "プラグインの設定"};
    const std::string title = "入力プラグインの設定", wic = "WIC image file reader", wave = "Wave File Reader",
                      owner = "Owner Reader";
    const size_t shown = dialog.openDialog("設定", title);
    EXPECT_EQ(dialog.besides(wic, shown), "png");

    auto menu = dialog.openMenuOn(wave, shown, entries);
    ASSERT_EQ(menu.size(), entries.size());
    for (const char* live : {"先頭に移動", "最後に移動", "拡張子を標準に戻す"})
        dialog.expectLive(menu.at(live), live);
    // The built-in readers have no settings.
    EXPECT_LT(dialog.darkPixels(menu.at("プラグインの設定")), 5) << "プラグインの設定 is live";
    size_t after = dialog.mark();
    dialog.click(menu.at("先頭に移動"));
    std::vector<std::string> lines;
    EXPECT_TRUE(waitUntil([&] { return !(lines = dialog.lines(wave, after)).empty() && lines.front() == wave; }))
        << ::testing::PrintToString(lines);

    menu = dialog.openMenuOn(wic, shown, entries);
    ASSERT_EQ(menu.size(), entries.size());
    after = dialog.mark();
    dialog.chooseWithKeys(menu.at("先頭に移動"), 3);
    EXPECT_TRUE(waitUntil([&] { return dialog.besides(wic, after) == "png,jpg,bmp,gif"; })) << dialog.besides(wic, after);

    // The test reader's settings, owned by the dialog.
    const fs::path ownerFile = dialog.program.run.root / "owner.txt";
    menu = dialog.openMenuOn(owner, shown, entries);
    ASSERT_EQ(menu.size(), entries.size());
    dialog.expectLive(menu.at("プラグインの設定"), "プラグインの設定");
    dialog.click(menu.at("プラグインの設定"));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(ownerFile); })) << "the settings were not opened";
    EXPECT_EQ(dialog.program.run.readFile(ownerFile), windowTitled(server.display, title).toStdString());

    // Failing settings: the error is shown, and the dialog and its list go on.
    fs::remove(ownerFile);
    menu = dialog.openMenuOn(owner, shown, entries);
    ASSERT_EQ(menu.size(), entries.size());
    dialog.click(menu.at("プラグインの設定"));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(ownerFile); })) << "the settings were not opened";
    const fs::path logs = dialog.program.run.dataFolder() / "Log";
    EXPECT_TRUE(waitUntil([&] { return contains(dialog.program.run.allLogText(logs), "show exception dialog."); }))
        << "no error shown";
    // One fault, one box.
    const std::string log = dialog.program.run.allLogText(logs);
    size_t boxes = 0;
    for (size_t at = log.find("] message box ["); at != std::string::npos; at = log.find("] message box [", at + 1))
        if (const size_t text = log.find('\n', at); text != std::string::npos
            && log.compare(text + 1, 19, "table.func_config()") == 0)
            ++boxes;
    EXPECT_EQ(boxes, 1u) << log;
    menu = dialog.openMenuOn(wic, shown, entries);
    ASSERT_EQ(menu.size(), entries.size());
    after = dialog.mark();
    dialog.click(menu.at("最後に移動"));
    EXPECT_TRUE(waitUntil([&] { return !(lines = dialog.lines(wave, after)).empty() && lines.back() == wic; }))
        << ::testing::PrintToString(lines);

    dialog.pressOk(shown);
    EXPECT_TRUE(waitUntil([&] { return windowTitled(server.display, title).isEmpty(); }));
    dialog.program.finish();
    EXPECT_FALSE(dialog.program.run.crashed());
    const std::string ini = dialog.program.run.readFile(dialog.program.run.dataFolder() / "tarvok2.ini");
    EXPECT_EQ(ScreenSession::value(ini, "Input." + wave, "priority"), "0");
    EXPECT_EQ(ScreenSession::value(ini, "Input." + wic, "ext"), "");
}

// The PNG export's settings are a popup menu opened from the save dialog's 設定 button: live
// over the dialog, its choice is shown in the dialog's summary and reaches the picture written.
TEST(PopupMenusScreen, ThePngExportsSettingMenuOverTheSaveDialogChoosesAnOpaquePicture)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    DialogRun dialog(server.display);
    ASSERT_TRUE(dialog.program.started) << dialog.program.run.standardError();
    const std::string title = "PNGファイル出力", opaque = "PNGファイル(透過無し)";
    size_t from = dialog.openExportDialog(title);
    ASSERT_FALSE(windowTitled(server.display, title).isEmpty());
    const auto setting = dialog.waitFor("設定", from);
    ASSERT_TRUE(setting) << "no 設定 button painted";

    const size_t before = dialog.mark();
    dialog.click(*setting);
    const auto choice = dialog.waitFor(opaque, before);
    ASSERT_TRUE(choice) << "the setting menu is not painted";
    dialog.expectLive(*choice, opaque);
    from = dialog.mark();
    dialog.click(*choice);
    // The summary, on the button's line left of it, now reads the setting chosen alone: what
    // the export will be is no longer in front of it.
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<Painted> painted = dialog.program.painted();
        for (size_t i = from; i < painted.size(); ++i)
            if (painted[i].text == opaque && painted[i].x < setting->x
                && std::abs(painted[i].centreY() - setting->centreY()) <= 3)
                return true;
        return false;
    })) << "the summary does not read " << opaque << " alone";

    // The name field (its label's mnemonic Alt+N) takes the path; Return writes the picture.
    const fs::path written = dialog.program.run.root / "still.png";
    dialog.program.input({"key", "alt+n"});
    dialog.program.input({"type", "--delay", "30", QString::fromStdString(written.string())});
    dialog.program.input({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return !QImage(QString::fromStdString(written.string())).isNull(); }, 60000))
        << "no " << written;
    EXPECT_FALSE(QImage(QString::fromStdString(written.string())).hasAlphaChannel());
    dialog.program.finish();
}

// The numbered export's settings are a dialog over its save dialog: the transparency chosen
// from its list and the quality typed are what the save dialog's summary then reads, what the
// pictures are written with and what the settings file keeps.
TEST(PopupMenusScreen, TheNumberedExportsSettingDialogSetsTheSummaryAndTheQualityWritten)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    DialogRun dialog(server.display);
    ASSERT_TRUE(dialog.program.started) << dialog.program.run.standardError();
    const std::string title = "連番ファイル出力";
    size_t from = dialog.openExportDialog(title);
    ASSERT_FALSE(windowTitled(server.display, title).isEmpty());
    // The summary on the line of the 設定 button, left of it.
    auto summary = [&](size_t since, const Painted& button) {
        std::string text;
        const std::vector<Painted> painted = dialog.program.painted();
        for (size_t i = since; i < painted.size(); ++i)
            if (painted[i].x < button.x && std::abs(painted[i].centreY() - button.centreY()) <= 3
                && contains(painted[i].text, "JPEG品質"))
                text = painted[i].text;
        return text;
    };
    const auto setting = dialog.waitFor("設定", from);
    ASSERT_TRUE(setting) << "no 設定 button painted";
    EXPECT_TRUE(waitUntil([&] { return contains(summary(from, *setting), "PNG透明色あり / JPEG品質:90"); }))
        << summary(from, *setting);

    from = dialog.mark();
    dialog.click(*setting);
    const auto transparency = dialog.waitFor("PNG透明色", from);
    const auto quality = dialog.waitFor("JPEG品質", from);
    const auto ok = dialog.waitFor("OK", from);
    ASSERT_TRUE(transparency && quality && ok) << "the setting rows are not painted";
    // The list right of its label opens on a click; its entry なし is chosen.
    size_t listed = dialog.mark();
    dialog.program.clickAt(transparency->x + transparency->width + 40, transparency->centreY());
    const auto none = dialog.waitFor("なし", listed);
    ASSERT_TRUE(none) << "the transparency list did not open";
    dialog.click(*none);
    dialog.program.clickAt(quality->x + quality->width + 40, quality->centreY());
    dialog.program.input({"key", "ctrl+a"});
    dialog.program.input({"type", "40"});
    from = dialog.mark();
    dialog.click(*ok);
    EXPECT_TRUE(waitUntil([&] { return summary(from, *setting) == "PNG透明色なし / JPEG品質:40"; }))
        << summary(from, *setting);

    // The name field (Alt+N) takes the path; Return writes the pictures.
    const fs::path shots = dialog.program.run.root / "shots";
    fs::create_directories(shots);
    dialog.program.input({"key", "alt+n"});
    dialog.program.input({"type", "--delay", "30", QString::fromStdString((shots / "shot.jpg").string())});
    dialog.program.input({"key", "Return"});
    // The program is closed once the export has ended.
    ASSERT_TRUE(dialog.program.run.waitForLog(dialog.program.run.dataFolder() / "Log", "export file complete", 60000))
        << dialog.program.run.standardError();
    EXPECT_FALSE(QImage(QString::fromStdString((shots / "shot29.jpg").string())).isNull());
    // The first value of the luminance table: 16 scaled for quality 40 (by 5000 / 40 per cent).
    const std::string jpeg = dialog.program.run.readFile(shots / "shot00.jpg");
    const size_t table = jpeg.find("\xFF\xDB");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(uint8_t(jpeg[table + 5]), 20);
    dialog.program.finish();
    const std::string ini = dialog.program.run.readFile(dialog.program.run.dataFolder() / "tarvok2.ini");
    EXPECT_EQ(ScreenSession::value(ini, "Output." + title, "transparent"), "0");
    EXPECT_EQ(ScreenSession::value(ini, "Output." + title, "quality"), "40");
}

// A popup menu has the keyboard while it is open: a key held when it opened and released over
// it reaches none of the program's windows. The timeline keeps a Ctrl click's selection for as
// long as Ctrl is held; released over its object menu, Ctrl ends that hold all the same, and a
// selection of one is dropped as it is when Ctrl goes up over the timeline.
TEST(PopupMenusScreen, AKeyReleasedWhileTheObjectMenuIsOpenEndsTheTimelinesHold)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display,
        sceneHeader(640, 360) + object(0, 0, 0, 149, {"図形", "標準描画"}) + object(1, 1, 0, 149, {"図形", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    // The bars start at the ruler's first time and lie on the rows of the layers' headers.
    const std::vector<Painted> painted = program.painted();
    const auto layer1 = lastPainted(painted, "Layer1"), layer2 = lastPainted(painted, "Layer2");
    std::optional<Painted> ruler;
    for (const Painted& p : painted)
        if (p.text == "00:00:00.00" && (!ruler || p.y > ruler->y))
            ruler = p;
    ASSERT_TRUE(layer1 && layer2 && ruler);
    const int x = ruler->x + 75, reference = layer1->centreY(), held = layer2->centreY();
    const fs::path png = program.run.root / "screen.png";
    // Whether the lower bar is painted as the upper one, which stays unselected (read beside
    // the clicked point, where a mark of the frame may stand).
    auto plain = [&] {
        if (!shoot(server.display, png))
            return false;
        const QImage s(QString::fromStdString(png.string()));
        const QRgb plainBar = s.pixel(x + 25, reference);
        return near(s.pixel(x + 25, held), qRed(plainBar), qGreen(plainBar), qBlue(plainBar), 6);
    };
    ASSERT_TRUE(waitUntil(plain));
    // The pointer rests on an empty row below, where it lights no bar.
    auto away = [&] { program.input({"mousemove", QString::number(x), QString::number(held + 120)}); };
    auto ctrlClick = [&] {
        program.input({"mousemove", QString::number(x), QString::number(held)});
        program.input({"keydown", "ctrl"});
        program.input({"click", "1"});
    };

    // Released over the timeline, Ctrl drops the selection of one.
    ctrlClick();
    away();
    EXPECT_TRUE(waitUntil([&] { return !plain(); })) << "the Ctrl click selected nothing";
    program.input({"keyup", "ctrl"});
    EXPECT_TRUE(waitUntil(plain)) << "Ctrl released over the timeline kept the selection";

    // Released over the object menu, the same.
    ctrlClick();
    const size_t before = program.painted().size();
    program.input({"click", "3"});
    EXPECT_TRUE(waitUntil([&] { return lastPainted(program.painted(), "切り取り", before).has_value(); })) << "no menu";
    program.input({"keyup", "ctrl"});
    program.input({"key", "Escape"});
    away();
    EXPECT_TRUE(waitUntil(plain)) << "Ctrl released over the menu kept the selection";
    program.finish();
}

// The input switch of an effect block marks what the object has; where that entry's label
// puts it in a submenu right under the menu, the submenu's entry carries the mark too, so the
// choice shows before the submenu is opened. Read from the screen: the mark is drawn in the
// column left of an entry's text, which stays bare beside an unmarked submenu's entry.
TEST(PopupMenusScreen, TheInputSwitchMarksTheLabelSubmenuThatHoldsTheObjectsInput)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 29, {"図形", "標準描画"});
    figure.replace(figure.find("frame="), 6, "focus=1\nframe=");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n"
        "[Effect.図形]\r\nlabel=A\r\n[Effect.テキスト]\r\nlabel=B\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    // The figure's block title in the floating settings window: the input's name and, in
    // brackets, the output's.
    std::optional<Painted> title;
    ASSERT_TRUE(waitUntil([&] {
        for (const Painted& p : program.painted())
            if (p.text == "図形 [標準描画]" && p.x >= 1300)
                title = p;
        return title.has_value();
    })) << "the figure's block is not painted";
    size_t from = program.painted().size();
    program.input({"mousemove", QString::number(title->x + 4), QString::number(title->centreY())});
    program.input({"click", "3"});
    std::optional<Painted> inputSwitch;
    ASSERT_TRUE(waitUntil([&] { return (inputSwitch = lastPainted(program.painted(), "オブジェクトの入力切替", from)).has_value(); }))
        << "no block menu";
    from = program.painted().size();
    program.input({"mousemove", QString::number(inputSwitch->x + 30), QString::number(inputSwitch->centreY())});
    std::optional<Painted> marked, plain;
    ASSERT_TRUE(waitUntil([&] {
        marked = lastPainted(program.painted(), "A", from);
        plain = lastPainted(program.painted(), "B", from);
        return marked && plain;
    })) << "the input switch's submenus are not painted";
    const fs::path png = program.run.root / "screen.png";
    // Dark pixels in the mark's column at the entry's left end.
    auto markPixels = [](const QImage& s, const Painted& entry) {
        int dark = 0;
        for (int y = entry.y + 1; y < entry.y + entry.height - 1; ++y)
            for (int x = entry.x + 1; x < entry.x + 24; ++x)
                dark += qRed(s.pixel(x, y)) < 90 && qGreen(s.pixel(x, y)) < 90 && qBlue(s.pixel(x, y)) < 90;
        return dark;
    };
    QImage screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = shoot(server.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
        return !screen.isNull() && markPixels(screen, *marked) >= 6;
    })) << "the submenu holding the figure bears no mark";
    if (!screen.isNull()) {
        EXPECT_EQ(markPixels(screen, *plain), 0) << "the other label's submenu is marked";
    }
    program.input({"key", "Escape"});
    program.input({"key", "Escape"});
    program.finish();
}

// A live list of the File menu opened while it is empty (a first start: no project yet) lists
// what comes into it later: the project saved afterwards shows in "最近使ったプロジェクト" the
// next time the user opens it. The program starts without a project, so the history is empty.
TEST(PopupMenusScreen, TheRecentProjectsSubmenuOpenedWhileEmptyListsTheProjectSavedAfter)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    ProgramRun run;
    const fs::path paintedFile = run.root / "painted.txt";
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", server.display);
    run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile.string()));
    run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
    run.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=40\r\ny=40\r\nw=1600\r\nh=900\r\n");
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
        && !mainWindowShown(server.display, run, "^Tarvok Plenar2$").isNull())
        << run.standardError();
    auto input = [&](const QStringList& args) { EXPECT_TRUE(sendInput(server.display, run, args)) << args.join(' ').toStdString(); };
    auto painted = [&](const std::string& text, size_t from) {
        std::optional<Painted> found;
        waitUntil([&] { return (found = lastPainted(readPainted(paintedFile), text, from)).has_value(); });
        return found;
    };
    auto click = [&](const Painted& p) {
        input({"mousemove", QString::number(p.x + std::min(p.width / 2, 40)), QString::number(p.centreY())});
        input({"click", "1"});
    };
    // The File menu, then a click on its empty recent list, which opens it at once.
    auto openRecent = [&] {
        size_t from = readPainted(paintedFile).size();
        std::optional<Painted> bar;
        for (const Painted& p : readPainted(paintedFile))
            if (p.text == "ファイル" && (!bar || p.y < bar->y))
                bar = p;
        EXPECT_TRUE(bar) << "no menu bar painted";
        if (!bar)
            return size_t(0);
        click(*bar);
        const auto recent = painted("最近使ったプロジェクト", from);
        EXPECT_TRUE(recent) << "the File menu is not painted";
        from = readPainted(paintedFile).size();
        if (recent)
            click(*recent);
        return from;
    };
    openRecent();
    input({"key", "Escape"});
    input({"key", "Escape"});

    // Saved under a name: the save dialog takes the path typed into its name field.
    const fs::path saved = run.root / "saved.tvp2";
    input({"key", "ctrl+s"});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(server.display, "(保存|Save)").isEmpty(); })) << "no save dialog";
    input({"key", "alt+n"});
    input({"key", "ctrl+a"});
    input({"type", "--delay", "30", QString::fromStdString(saved.string())});
    input({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(saved); })) << "the project was not saved";

    const size_t from = openRecent();
    EXPECT_TRUE(painted("1 " + saved.string(), from)) << "the saved project is not in the recent list";
    input({"key", "Escape"});
    input({"key", "Escape"});
    EXPECT_TRUE(run.terminate());
}
