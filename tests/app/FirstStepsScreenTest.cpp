// What a new user meets in the first minutes, in the real program on an X server under openbox,
// driven with the mouse and keys through xdotool and read back from what the program paints:
// the file pane lists a folder in order although no column was chosen to sort by, and where
// no language is set; an export's save dialog refuses a name in a folder that does not exist
// and stays open; it opens where the last file was chosen, even one of another kind; its
// summary of what will be written shows whole, on one line when the dialog opens and on two
// once the user makes the dialog narrow; its 設定 button opens the writer's settings centred
// over it, and a format chosen there shows in the summary and is chosen the next time; and a
// value dragged moves by the amount its range gives it, finer with Shift.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

QString number(int v) { return QString::number(v); }

} // namespace

TEST(FirstStepsScreen, TheFilePaneIsInOrderAndAnExportDialogOpensWhereTheLastFileWasChosenWithItsSummaryWhole)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // A folder the file system lists in an order of its own. The names sort as the program
    // sorts names everywhere: case and width ignored, digits as numbers, the point ignored (so
    // a1 and A10 come before a.png), also where no language is set.
    const std::vector<std::string> listed = {"Movies", "pics", "a1", "a2", "A10", "a.png", "b1", "Ｂ3", "B.png",
        "c.txt", "d.wav", "Zeta.wav"};
    fs::path media, chosen;
    std::string figure = object(0, 0, 0, 29, {"図形", "標準描画"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure, {},
        [&](ProgramRun& run) {
            media = run.root / "media";
            chosen = run.root / "stills";
            for (const std::string& name : listed)
                if (name == "Movies" || name == "pics")
                    fs::create_directories(media / name);
                else
                    run.writeFile(media / name, "x");
            // Where the picture is written; the folder in it marks the place in a list.
            fs::create_directories(chosen / "marker");
            // The sliders as a new user has them: the drag's amount follows the value's range and
            // the screen's width.
            std::string settings = run.readFile(run.dataFolder() / "tarvok2.ini");
            settings.replace(settings.find("SliderMoveMode=0"), 16, "SliderMoveMode=1");
            run.writeFile(run.dataFolder() / "tarvok2.ini",
                settings + "[Window.explorer:1]\r\nFolderPath=" + media.string() + "\r\n");
            run.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
            // As on a machine with no language set: the C locale (with UTF-8 text, which the
            // toolkit takes in any case).
            for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_COLLATE", "LC_CTYPE"})
                run.environment.remove(name);
            run.environment.insert("LC_ALL", "C.UTF-8");
        });
    ASSERT_TRUE(program.started) << program.run.standardError();

    // 1. The file pane: folders first, then the files by name, whatever their case and width.
    std::vector<std::string> rows;
    waitUntil([&] {
        std::map<int, std::string> byY;
        std::map<std::string, int> at;
        for (const Painted& p : program.painted())
            if (std::find(listed.begin(), listed.end(), p.text) != listed.end())
                at[p.text] = p.y;
        for (const auto& [name, y] : at)
            byY[y] = name;
        rows.clear();
        for (const auto& [y, name] : byY)
            rows.push_back(name);
        return rows.size() == listed.size();
    });
    EXPECT_EQ(rows, listed);

    // 2. A slider dragged as a new user's settings have it: a pixel is a share of the range over
    // the screen's width (1920 here), at most ten units; 透明度 (0 to 100, steps of 0.01) moves
    // 0.05 a pixel, snapped to 5 hundredths, and with Shift held by the finer step, 0.01.
    const fs::path png = program.run.root / "screen.png";
    auto drag = [&](const std::string& row, int pixels, bool fine) {
        const std::optional<Row> at = rowOf(program.painted(), row, 0);
        EXPECT_TRUE(at && at->value) << row << " not painted";
        if (!at || !at->value)
            return std::string();
        const QString y = number(at->value->centreY());
        const int x = at->value->x + at->value->width + 10;
        if (fine)
            program.input({"keydown", "shift"});
        program.input({"mousemove", number(x), y});
        program.input({"mousedown", "1"});
        for (int dx = 1; dx <= pixels; ++dx)
            program.input({"mousemove", number(x + dx), y});
        program.input({"mouseup", "1"});
        if (fine)
            program.input({"keyup", "shift"});
        program.settle();
        return shown(program, row, 0, png);
    };
    EXPECT_EQ(drag("透明度", 10, false), "0.50");
    EXPECT_EQ(drag("透明度", 10, true), "0.60");

    auto click = [&](const Painted& p) {
        program.input({"mousemove", number(p.x + std::min(p.width / 2, 40)), number(p.centreY())});
        program.input({"click", "1"});
    };
    auto waitFor = [&](const std::string& text, size_t from) {
        std::optional<Painted> found;
        waitUntil([&] { return (found = lastPainted(program.painted(), text, from)).has_value(); });
        return found;
    };
    // ファイル → ファイル出力 → the writer: its save dialog, and the mark its painting starts at.
    auto exportWith = [&](const std::string& writer) -> size_t {
        std::optional<Painted> bar;
        for (const Painted& p : program.painted())
            if (p.text == "ファイル" && (!bar || p.y < bar->y))
                bar = p;
        EXPECT_TRUE(bar) << "no menu bar";
        if (!bar)
            return 0;
        size_t from = program.painted().size();
        click(*bar);
        const auto exports = waitFor("ファイル出力", from);
        EXPECT_TRUE(exports) << "ファイル出力 not painted";
        if (!exports)
            return 0;
        from = program.painted().size();
        program.input({"mousemove", number(exports->x + 20), number(exports->centreY())});
        const auto entry = waitFor(writer, from);
        EXPECT_TRUE(entry) << writer << " not painted";
        if (!entry)
            return 0;
        from = program.painted().size();
        click(*entry);
        EXPECT_TRUE(waitUntil([&] { return !findWindow(server.display, "^" + QString::fromStdString(writer) + "$").isEmpty(); }))
            << writer << " did not open";
        return from;
    };

    // 3. A name in a folder that does not exist is refused where it is typed: the dialog says
    // which folder is missing and stays open, so nothing is written and the user types again.
    exportWith("PNGファイル出力");
    const fs::path missing = chosen / "gone";
    size_t typed = program.painted().size();
    program.input({"key", "alt+n"});
    program.input({"type", "--delay", "30", QString::fromStdString((missing / "still.png").string())});
    program.input({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<Painted> painted = program.painted();
        for (size_t i = typed; i < painted.size(); ++i)
            if (painted[i].text.find(missing.string()) != std::string::npos)
                return true;
        return false;
    })) << "no word of the missing folder " << missing;
    for (const Painted& p : program.painted())
        EXPECT_EQ(p.text.find("failed to open file."), std::string::npos) << "the dialog took the name: " << p.text;
    // Its answer closes the word, not the dialog.
    program.input({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] {
        return xClient(server.display, "xdotool", {"search", "--onlyvisible", "--name", "^PNGファイル出力$"})
                   .split('\n', Qt::SkipEmptyParts)
                   .size() == 1;
    })) << "the save dialog closed";
    EXPECT_FALSE(fs::exists(missing));

    // 4. A picture written into a folder of its own, its path typed into the name field.
    const fs::path still = chosen / "still.png";
    program.input({"key", "alt+n"});
    program.input({"key", "ctrl+a"});
    program.input({"type", "--delay", "30", QString::fromStdString(still.string())});
    program.input({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !QImage(QString::fromStdString(still.string())).isNull(); })) << "no " << still;

    // 5. The movie's save dialog, never used before, opens in that folder (not the project's):
    // its list shows the folder's own folder.
    const std::string title = "AVIファイル出力";
    const size_t from = exportWith(title);
    EXPECT_TRUE(waitFor("marker", from)) << "the dialog did not open in " << chosen;

    // 6. The summary shows whole on one line beside the 設定 button.
    const std::string summary = "640x360 / 30fps / 48khz / 00:01.00 / Video: RGB24bit / Audio: PCM16bit";
    const auto setting = waitFor("設定", from);
    ASSERT_TRUE(setting) << "no 設定 button";
    std::optional<Painted> whole;
    waitUntil([&] {
        const std::vector<Painted> painted = program.painted();
        whole.reset();
        for (size_t i = from; i < painted.size(); ++i)
            if (painted[i].text.rfind("640x360 / ", 0) == 0)
                whole = painted[i];
        return whole && whole->text == summary;
    });
    ASSERT_TRUE(whole) << "no summary painted";
    EXPECT_EQ(whole->text, summary);
    EXPECT_LE(whole->height, setting->height + 4) << "the summary takes more than one line";

    // 7. The dialog made narrow by its corner with the mouse: the summary goes on to a second
    // line, still whole.
    const QString id = findWindow(server.display, "^" + QString::fromStdString(title) + "$");
    const WindowPlace place = windowPlace(server.display, id);
    const QPoint corner = place.frame.bottomRight() - QPoint(2, 2);
    const size_t narrowed = program.painted().size();
    program.input({"mousemove", number(corner.x()), number(corner.y())});
    program.input({"mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
        program.input({"mousemove", number(corner.x() - (place.client.width() - 420) * step / 5), number(corner.y())});
    program.input({"mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return windowPlace(server.display, id).client.width() <= 440; }))
        << "the dialog was not made narrow";
    std::optional<Painted> wrapped;
    waitUntil([&] {
        const std::vector<Painted> painted = program.painted();
        wrapped.reset();
        for (size_t i = narrowed; i < painted.size(); ++i)
            if (painted[i].text.rfind("640x360 / ", 0) == 0)
                wrapped = painted[i];
        return wrapped && wrapped->height > whole->height;
    });
    ASSERT_TRUE(wrapped) << "no summary painted in the narrow dialog";
    EXPECT_EQ(wrapped->text, summary);
    EXPECT_GT(wrapped->height, whole->height) << "the summary stays on one line in a narrow dialog";
    EXPECT_LE(wrapped->x + wrapped->width, windowPlace(server.display, id).client.right());

    // 8. 設定 opens the writer's own settings, titled with its name and centred over the save
    // dialog, on the formats in use. The picture list has the keyboard: Down and OK take the
    // next format, and the summary then tells the settings alone. The next export's 設定 opens
    // on that choice, so Down there takes the third, YUY2.
    // The shown windows titled with the writer's name.
    auto shownWithTitle = [&] {
        return xClient(server.display, "xdotool", {"search", "--onlyvisible", "--name", "^" + QString::fromStdString(title) + "$"})
            .split('\n', Qt::SkipEmptyParts);
    };
    // 設定, Down and OK in the save dialog painted from the mark on; the settings' window.
    auto nextFormat = [&](size_t from, const QString& saveDialog) {
        const auto button = waitFor("設定", from);
        EXPECT_TRUE(button) << "no 設定 button";
        if (!button)
            return QRect();
        const size_t opened = program.painted().size();
        click(*button);
        QString settings;
        waitUntil([&] {
            for (const QString& other : shownWithTitle())
                if (other.trimmed() != saveDialog)
                    settings = other.trimmed();
            return !settings.isEmpty();
        });
        EXPECT_FALSE(settings.isEmpty()) << "設定 opened no window of its own";
        const QRect area = settings.isEmpty() ? QRect() : windowPlace(server.display, settings).client;
        program.input({"key", "Down"});
        const auto ok = waitFor("OK", opened);
        EXPECT_TRUE(ok) << "no OK button";
        if (ok)
            click(*ok);
        EXPECT_TRUE(waitUntil([&] { return shownWithTitle().size() == 1; })) << "the settings stayed open";
        return area;
    };
    size_t chosenAt = program.painted().size();
    const QRect settingsArea = nextFormat(narrowed, id), saveArea = windowPlace(server.display, id).client;
    EXPECT_LE(std::abs(settingsArea.center().x() - saveArea.center().x()), 2)
        << "settings at " << settingsArea.x() << " over the save dialog at " << saveArea.x();
    EXPECT_LE(std::abs(settingsArea.center().y() - saveArea.center().y()), 2)
        << "settings at " << settingsArea.y() << " over the save dialog at " << saveArea.y();
    EXPECT_TRUE(waitFor("Video: RGBA32bit / Audio: PCM16bit", chosenAt)) << "the summary does not tell the choice";
    program.input({"key", "Escape"});
    const size_t again = exportWith(title);
    chosenAt = program.painted().size();
    nextFormat(again, findWindow(server.display, "^" + QString::fromStdString(title) + "$"));
    EXPECT_TRUE(waitFor("Video: YUY2 / Audio: PCM16bit", chosenAt)) << "the settings did not open on the choice";
    program.input({"key", "Escape"});
    program.finish();
}
