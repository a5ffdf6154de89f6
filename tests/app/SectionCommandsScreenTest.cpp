// The key-point and length commands as a person uses them, in the real program on an X server
// under a window manager, driven with xdotool: the Up and Down keys step the current frame
// between the focused object's key points, the playback menu's and the Edit menu's
// 指定時間に移動 move it to a time typed into the real dialog, and the timeline's object menu,
// the Edit menu and the settings header's menu add and remove key points and change lengths
// through the real dialogs. The current frame is read from what the status bar paints, the
// key points from the project the program saves; Ctrl+Z takes each command back as one step
// and Ctrl+Shift+Z brings it again.
#include <gtest/gtest.h>

#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using namespace TestSupport;

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height; at
// the timeline's first zoom a frame is a pixel.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A 30 fps scene, the cursor on frame 45:
//   layer 0: [10, 109] with key points at 40 and 70, the focused object;
//   layer 1: [0, 99] with key points at 30 and 60;   layer 2: [0, 99] without key points;
//   layer 3: [0, 99] with a key point at 50;         layer 4: [0, 99] (key point 30), then [100, 150];
//   layer 5: [0, 99] with a key point at 30;         layer 6: [0, 9], [20, 29] and [40, 49].
std::string project()
{
    std::string text = sceneHeader(640, 360) + "cursor.frame=45\n";
    const std::pair<int, const char*> objects[] = {{0, "10,40,70,109"}, {1, "0,30,60,99"}, {2, "0,99"},
        {3, "0,50,99"}, {4, "0,30,99"}, {4, "100,150"}, {5, "0,30,99"}, {6, "0,9"}, {6, "20,29"}, {6, "40,49"}};
    int index = 0;
    for (const auto& [layer, frames] : objects) {
        std::string figure = object(index++, layer, 0, 0, {"図形", "標準描画"});
        figure.replace(figure.find("frame=0,0"), 9, std::string(index == 1 ? "focus=1\n" : "") + "frame=" + frames);
        text += figure;
    }
    return text;
}

// The frame lists of the saved objects in file order, joined by " | ".
std::string frameLists(std::string saved)
{
    std::erase(saved, '\r');
    std::string lists;
    for (size_t at = saved.find("\nframe="); at != std::string::npos; at = saved.find("\nframe=", at + 1)) {
        const size_t from = at + 7;
        lists += (lists.empty() ? "" : " | ") + saved.substr(from, saved.find('\n', from) - from);
    }
    return lists;
}

class SectionRun : public ScreenSession {
public:
    using ScreenSession::ScreenSession;
    std::filesystem::path paintedFile() const { return run.root / "painted.txt"; }
    // The current frame as the status bar shows it last: "time / length   frame / frames",
    // counted from 1.
    int frame() const
    {
        const std::vector<Painted> all = readPainted(paintedFile());
        for (size_t i = all.size(); i-- > 0;) {
            const std::string& t = all[i].text;
            const size_t slash = t.rfind(" / ");
            const size_t space = slash == std::string::npos ? std::string::npos : t.rfind(' ', slash - 1);
            if (space != std::string::npos && t.find(':') != std::string::npos && t.find(':') < space)
                return std::stoi(t.substr(space + 1, slash - space - 1)) - 1;
        }
        return -1;
    }
    // A key, then the frame the status bar shows once the program has handled it.
    int key(const QString& name)
    {
        input({"key", name});
        return frame();
    }
    // Chooses the entry of the menu opened after `mark` with a click, once it shows.
    bool choose(const std::string& text, size_t mark)
    {
        std::optional<Painted> entry;
        if (!waitUntil([&] { return (entry = lastPainted(readPainted(paintedFile()), text, mark)).has_value(); }))
            return false;
        input({"mousemove", QString::number(entry->x + entry->width / 2), QString::number(entry->centreY())});
        input({"click", "1"});
        return true;
    }
    size_t mark() const { return readPainted(paintedFile()).size(); }
    // The texts painted last, for a failure to show what the screen held.
    std::string lastTexts() const
    {
        const std::vector<Painted> all = readPainted(paintedFile());
        std::string out;
        for (size_t i = all.size() > 25 ? all.size() - 25 : 0; i < all.size(); ++i)
            out += std::to_string(all[i].x) + "," + std::to_string(all[i].y) + " " + all[i].text + "\n";
        return out;
    }
    // A right click at the place, then the entry of the menu it opens.
    bool menuAt(int x, int y, const std::string& text)
    {
        const size_t before = mark();
        input({"mousemove", QString::number(x), QString::number(y)});
        input({"click", "3"});
        return choose(text, before);
    }
    // The Edit menu's entry, from the main window's menu bar.
    bool editMenu(const std::string& text, const std::string& submenu = {})
    {
        const std::optional<Painted> bar = lastPainted(readPainted(paintedFile()), "編集");
        if (!bar)
            return false;
        size_t before = mark();
        input({"mousemove", QString::number(bar->x + bar->width / 2), QString::number(bar->centreY())});
        input({"click", "1"});
        if (!submenu.empty()) {
            std::optional<Painted> entry;
            if (!waitUntil([&] { return (entry = lastPainted(readPainted(paintedFile()), submenu, before)).has_value(); }))
                return false;
            before = mark();
            input({"mousemove", QString::number(entry->x + entry->width / 2), QString::number(entry->centreY())});
        }
        return choose(text, before);
    }
    // Types into the frame-length dialog with that title once it shows: into the frames row,
    // or the seconds row (where the keyboard starts); Return or Escape ends it.
    bool answer(const QString& title, const QString& typed, bool frames, const QString& end = "Return")
    {
        if (clientArea("^" + title + "$").isNull())
            return false;
        if (frames)
            input({"key", "Tab"});
        input({"key", "ctrl+a"});
        if (!typed.isEmpty())
            input({"type", typed});
        input({"key", end});
        return waitUntil([&] { return findWindow(display, "^" + title + "$").isEmpty(); });
    }
    // Ctrl+Shift+Z on the whole project.
    void redo() { keyLogged("ctrl+shift+z", "[Undo::UndoService::redo]"); }
    // Brings the window forward by a click on its title bar: a click that brings a window of
    // the program forward does not act in it.
    void bringForward(const QRect& client)
    {
        input({"mousemove", QString::number(client.center().x()), QString::number(client.y() - 10)});
        input({"click", "1"});
    }
    // Focuses and selects an object on the floating timeline with a click.
    void pick(const QRect& pane, int layer, int frame)
    {
        bringForward(pane);
        input({"mousemove", QString::number(pane.x() + kHeaders + frame), QString::number(rowY(pane, layer))});
        input({"click", "1"});
    }
    static int rowY(const QRect& pane, int layer) { return pane.y() + kRuler + layer * kLayer + kLayer / 2; }
};

} // namespace

TEST(SectionCommandsScreen, KeyPointMovesJumpsAndLengthCommandsThroughMenusAndDialogs)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    SectionRun program(server.display,
        // Below the main window (1280 x 700 at the top left), the timeline shows layers 0 to 8.
        "[Window.edit]\r\nfloating=1\r\nhide=0\r\nx=100\r\ny=730\r\nw=900\r\nh=340\r\n"
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n",
        project(), {}, [](ProgramRun& run) {
            run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString((run.root / "painted.txt").string()));
            // The dialogs show as they do for a user: the test types into them.
            run.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect pane = program.settledArea("^レイヤー編集$");
    const QRect setting = program.settledArea("^オブジェクト設定$");
    const QRect main = program.clientArea("^p\\.tvp2$");
    ASSERT_FALSE(pane.isNull() || setting.isNull() || main.isNull());
    // The keys and the menus below go to the main window.
    program.bringForward(main);
    ASSERT_TRUE(waitUntil([&] { return program.frame() == 45; })) << program.frame();
    const auto lists = [&] { return frameLists(program.save()); };
    const std::string start = "10,40,70,109 | 0,30,60,99 | 0,99 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49";
    ASSERT_EQ(lists(), start);

    // 1. Down and Up step through the focused object's key points [10, 40, 70, 109]: on its
    // end Down stays, on its start Up stays; before its start both go to the start, after its
    // end both go to the end.
    {
        SCOPED_TRACE("section moves");
        for (auto [key, to] : {std::pair{"Down", 70}, {"Down", 109}, {"Down", 109}, {"Up", 70}, {"Up", 40}, {"Up", 10},
                 {"Up", 10}, {"Home", 0}, {"Down", 10}, {"Home", 0}, {"Up", 10}, {"End", 150}, {"Up", 109},
                 {"End", 150}, {"Down", 109}})
            EXPECT_EQ(program.key(key), to) << key;
    }

    // 2. 指定時間に移動: the playback menu's dialog starts at the current frame; 150 frames
    // typed goes there, ten seconds typed (300 frames) stops at the scene's last frame, and
    // Escape leaves the frame where it is. The Edit menu's entry opens the same dialog.
    {
        SCOPED_TRACE("jump to a time");
        const std::optional<Painted> counter = lastPainted(readPainted(program.paintedFile()), "00:00:03.63");
        ASSERT_TRUE(counter) << "no time counter";
        // Right of the seek bar, left of the buttons: the bar itself.
        ASSERT_TRUE(program.menuAt(counter->x + 470, counter->centreY(), "指定時間に移動")) << program.lastTexts();
        ASSERT_TRUE(program.answer("指定時間に移動", "20", true)) << program.lastTexts();
        EXPECT_EQ(program.frame(), 20);
        ASSERT_TRUE(program.editMenu("指定時間に移動", "移動")) << program.lastTexts();
        ASSERT_TRUE(program.answer("指定時間に移動", "10", false)) << program.lastTexts();
        EXPECT_EQ(program.frame(), 150);
        ASSERT_TRUE(program.editMenu("指定時間に移動", "移動")) << program.lastTexts();
        ASSERT_TRUE(program.answer("指定時間に移動", "50", true, "Escape")) << program.lastTexts();
        EXPECT_EQ(program.frame(), 150);
        program.bringForward(main);
        ASSERT_TRUE(program.menuAt(counter->x + 470, counter->centreY(), "指定時間に移動")) << program.lastTexts();
        ASSERT_TRUE(program.answer("指定時間に移動", "1.5", false)) << program.lastTexts();
        EXPECT_EQ(program.frame(), 45);
        // Moves of the current frame are no edits: nothing to undo, nothing logged.
        EXPECT_EQ(program.count("[Undo::UndoService"), 0u);
    }

    // 3. Commands and their steps. Each: what the saved project holds after it, after Ctrl+Z
    // and after Ctrl+Shift+Z; the last undo leaves the start again.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* after;
    };
    const std::vector<Step> steps = {
        {"a key point at the object menu's frame 0 goes in at 1",
            [&] {
                program.pick(pane, 2, 50);
                ASSERT_TRUE(program.menuAt(pane.x() + kHeaders, SectionRun::rowY(pane, 2), "中間点を追加")) << program.lastTexts();
            },
            "10,40,70,109 | 0,30,60,99 | 0,1,99 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49"},
        {"a key point at the object menu's frame 99 goes in at 98",
            [&] { ASSERT_TRUE(program.menuAt(pane.x() + kHeaders + 99, SectionRun::rowY(pane, 2), "中間点を追加")) << program.lastTexts(); },
            "10,40,70,109 | 0,30,60,99 | 0,98,99 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49"},
        {"a length of 1 makes a two-frame object",
            [&] {
                ASSERT_TRUE(program.menuAt(pane.x() + kHeaders + 50, SectionRun::rowY(pane, 2), "長さを変更")) << program.lastTexts();
                ASSERT_TRUE(program.answer("オブジェクトの長さを変更", "1", true)) << program.lastTexts();
            },
            "10,40,70,109 | 0,30,60,99 | 0,1 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49"},
        {"a length of 50 scales the key points",
            [&] {
                program.pick(pane, 1, 50);
                ASSERT_TRUE(program.editMenu("オブジェクトの長さを変更")) << program.lastTexts();
                ASSERT_TRUE(program.answer("オブジェクトの長さを変更", "50", true)) << program.lastTexts();
            },
            "10,40,70,109 | 0,14,29,49 | 0,99 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49"},
        {"the key point on the current frame 50 goes",
            [&] {
                program.pick(pane, 3, 80);
                ASSERT_TRUE(program.editMenu("指定時間に移動", "移動")) << program.lastTexts();
                ASSERT_TRUE(program.answer("指定時間に移動", "50", true)) << program.lastTexts();
                ASSERT_TRUE(program.editMenu("オブジェクトの中間点を削除")) << program.lastTexts();
            },
            "10,40,70,109 | 0,30,60,99 | 0,99 | 0,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 20,29 | 40,49"},
        {"the gap before the second object closes and the third follows",
            [&] {
                program.pick(pane, 6, 25);
                ASSERT_TRUE(program.menuAt(pane.x() + kHeaders + 25, SectionRun::rowY(pane, 6), "左側に詰める")) << program.lastTexts();
            },
            "10,40,70,109 | 0,30,60,99 | 0,99 | 0,50,99 | 0,30,99 | 100,150 | 0,30,99 | 0,9 | 10,19 | 30,39"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string before = lists();
        step.act();
        EXPECT_EQ(lists(), step.after);
        program.undo();
        EXPECT_EQ(lists(), before);
        program.redo();
        EXPECT_EQ(lists(), step.after);
        program.undo();
        EXPECT_EQ(lists(), start);
    }
    EXPECT_TRUE(contains(program.run.allLogText(program.run.dataFolder() / "Log"),
        "[Edit::EditCommand::deleteSection] delete section frame=50 num=1\n"));

    // 4. Frame 51 is no key point: the Edit menu's entry does nothing there.
    program.pick(pane, 3, 80);
    program.bringForward(main);
    program.input({"key", "Right"});
    ASSERT_EQ(program.frame(), 51);
    EXPECT_TRUE(program.editMenu("オブジェクトの中間点を削除"));
    program.input({"key", "Escape"});
    EXPECT_EQ(lists(), start);
    EXPECT_EQ(program.count("delete section frame=51"), 0u);

    // 5. The settings header's 選択区間の長さを変更 on the section the current frame lies in.
    // Section 0 of layer 5's [0, 99] (key point 30) made 40 long: the key point goes to 40 and
    // the end to 109. The same on layer 4, where an object starts at 100: nothing can move,
    // and no step is left. The last section starts at 69 frames: taken as it is, nothing
    // changes.
    // The header's gauge: 12 pixels into the pane and 11 down, its track 11 below that.
    const auto sectionLength = [&](const QString& typed) {
        program.bringForward(setting);
        ASSERT_TRUE(program.menuAt(setting.x() + 12 + (setting.width() - 70) * 8 / 10, setting.y() + 22, "選択区間の長さを変更")) << program.lastTexts();
        EXPECT_TRUE(program.answer("区間の長さを変更", typed, true));
    };
    {
        SCOPED_TRACE("section length");
        program.bringForward(main);
        program.input({"key", "Home"});
        program.pick(pane, 5, 50);
        sectionLength("40");
        EXPECT_EQ(lists(), "10,40,70,109 | 0,30,60,99 | 0,99 | 0,50,99 | 0,30,99 | 100,150 | 0,40,109 | 0,9 | 20,29 | 40,49");
        program.undo();
        EXPECT_EQ(lists(), start);
        program.pick(pane, 4, 50);
        const size_t undone = program.count("[Undo::UndoService::undo]");
        sectionLength("40");
        EXPECT_EQ(lists(), start);
        EXPECT_TRUE(contains(program.run.allLogText(program.run.dataFolder() / "Log"), "change section length section=0 length=40\n"));
        program.input({"key", "ctrl+z"});
        EXPECT_EQ(program.count("[Undo::UndoService::undo]"), undone) << "an unchanged length left a step";
        program.bringForward(main);
        program.input({"key", "End"});
        sectionLength("");
        EXPECT_EQ(lists(), start);
        EXPECT_TRUE(contains(program.run.allLogText(program.run.dataFolder() / "Log"), "change section length section=1 length=69\n"));
    }
    program.finish();
}
