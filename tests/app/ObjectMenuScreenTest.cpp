// The timeline's object menu as a user meets it: the real program on an X server (Xvfb,
// managed by openbox) with the timeline floating at a known place, an object's menu opened
// with a right click sent with xdotool and an entry clicked where the menu painted it. Each
// command changes the saved project as the user expects, and one Ctrl+Z gives the project
// back as it was: every command is one undo step. A grouped object's menu splits its whole
// group into a group of left parts and one of right parts. The Delete key works the same way
// on the focused object.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/PaintedRun.h"
#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

std::string grouped(std::string object)
{
    object.insert(object.find("\n[") + 1, "group=1\n");
    return object;
}

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height. At
// the default zoom a frame is one pixel of the object area.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

// The program on the server with the timeline floating at (100, 440), 600 x 420.
class MenuRun {
public:
    MenuRun(const QString& display, const std::string& project) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile().string()));
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=400\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=440\r\nw=600\r\nh=420\r\n");
        run.writeFile(projectPath(), project);
        run.start({QString::fromStdString(projectPath().string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !(pane = mainWindowShown(display, run, "^レイヤー編集$")).isNull();
    }
    ~MenuRun() { printCommandLog(run); }
    fs::path projectPath() const { return run.root / "p.tvp2"; }
    fs::path paintedFile() const { return run.root / "painted.txt"; }
    void input(const QStringList& args) { EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString(); }
    // A point of the object area on the screen: the middle of a layer's row at a frame.
    QStringList at(int layer, int frame) const
    {
        return {QString::number(pane.x() + kHeaders + frame), QString::number(pane.y() + kRuler + layer * kLayer + kLayer / 2)};
    }
    // The entry of the object menu opened over the object at (layer, frame), clicked where
    // the menu painted it; returns once the program logged the command's line.
    void choose(int layer, int frame, const std::string& entry, const std::string& logged)
    {
        const size_t mark = readPainted(paintedFile()).size();
        const size_t before = logCount(run, logged);
        input(QStringList{"mousemove"} + at(layer, frame));
        input({"click", "3"});
        std::optional<Painted> shown;
        ASSERT_TRUE(waitUntil([&] { return (shown = lastPainted(readPainted(paintedFile()), entry, mark)).has_value(); }))
            << "no " << entry << " in the menu";
        input({"mousemove", QString::number(shown->x + shown->width / 2), QString::number(shown->centreY())});
        input({"click", "1"});
        EXPECT_TRUE(waitUntil([&] { return logCount(run, logged) > before; })) << "not logged: " << logged;
    }
    // The saved project's objects as "layer:start-end", by layer and start, with "/gN" for
    // those in group N.
    std::string objects()
    {
        std::string text = saveWithCtrlS(display, run, projectPath());
        std::erase(text, '\r');
        std::vector<std::tuple<int, int, int, std::string>> found;
        for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1)) {
            const std::string name = text.substr(at + 2, text.find(']', at) - at - 2);
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string section = text.substr(at, text.find("\n[", at + 1) - at);
            const std::string layer = ScreenSession::value(section, name, "layer");
            const std::string frames = ScreenSession::value(section, name, "frame");
            const std::string group = ScreenSession::value(section, name, "group");
            found.emplace_back(std::stoi(layer), std::stoi(frames), std::stoi(frames.substr(frames.rfind(',') + 1)),
                group.empty() ? "" : "/g" + group);
        }
        std::sort(found.begin(), found.end());
        std::string out;
        for (const auto& [layer, start, end, group] : found)
            out += (out.empty() ? "" : " ") + std::to_string(layer) + ":" + std::to_string(start) + "-" + std::to_string(end)
                + group;
        return out;
    }
    // Ctrl+Z once, returning when the program has undone.
    void undo()
    {
        const size_t before = logCount(run, "[Undo::UndoService::undo]");
        input({"key", "ctrl+z"});
        EXPECT_TRUE(waitUntil([&] { return logCount(run, "[Undo::UndoService::undo]") > before; })) << "no undo";
    }

    QString display;
    ProgramRun run;
    QRect pane; // the timeline's client area on the screen
    bool started = false;
};

} // namespace

TEST(ObjectMenuScreen, EachObjectMenuCommandChangesTheProjectAndOneCtrlZTakesItBack)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // A on layer 0 over 0..199 and B after it over 200..299; a movie of three sound tracks
    // on layer 3 over 0..29, whose sound can be split off; a group of two on layers 8 and 9.
    ProgramRun maker;
    const fs::path movie = maker.root / "media" / "tracks.avi";
    ASSERT_TRUE(writeThreeTrackAvi(movie)) << "ffmpeg could not write the movie";
    const std::string project = sceneHeader(640, 360) + object(0, 0, 0, 199, {square(40, "ff0000"), "標準描画"})
        + object(1, 0, 200, 299, {square(40, "00ff00"), "標準描画"})
        + object(2, 3, 0, 29, {"動画ファイル\nファイル=" + movie.string() + "\n音声付き=1", "映像再生"})
        + grouped(object(3, 8, 0, 199, {square(40, "0000ff"), "標準描画"}))
        + grouped(object(4, 9, 100, 299, {square(40, "ffff00"), "標準描画"}));
    MenuRun program(server.display, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const std::string groupOfTwo = " 8:0-199/g1 9:100-299/g1";
    const std::string original = "0:0-199 0:200-299 3:0-29" + groupOfTwo;
    ASSERT_EQ(program.objects(), original);

    struct Case {
        int layer, frame;
        const char* entry;
        const char* logged;
        std::string after;
    };
    const Case cases[] = {
        // Split where the menu was opened: the right part starts on that frame.
        {0, 100, "分割", "split object num=1 frame=100", "0:0-99 0:100-199 0:200-299 3:0-29" + groupOfTwo},
        {0, 250, "削除", "delete object num=1", "0:0-199 3:0-29" + groupOfTwo},
        // The copy goes to the nearest free layer below, over the same frames.
        {0, 50, "複製", "duplicate object num=1", "0:0-199 0:200-299 1:0-199 3:0-29" + groupOfTwo},
        // B moves left into the place A leaves.
        {0, 50, "切り取りして詰める", "cut object num=1", "0:0-99 3:0-29" + groupOfTwo},
        // A (cut above) pasted on B's menu at frame 250 goes right past B.
        {0, 250, "貼り付け", "paste object num=1", "0:0-199 0:200-299 0:300-499 3:0-29" + groupOfTwo},
        // One sound object for each track, on the free layers below the movie.
        {3, 10, "音声を分離", "separate audio layer=3", "0:0-199 0:200-299 3:0-29 4:0-29 5:0-29 6:0-29" + groupOfTwo},
        // The menu of a grouped object acts on its group: the left parts form one new group,
        // the right parts another.
        {8, 150, "分割", "split object num=2 frame=150",
            "0:0-199 0:200-299 3:0-29 8:0-149/g1 8:150-199/g2 9:100-149/g1 9:150-299/g2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_NO_FATAL_FAILURE(program.choose(c.layer, c.frame, c.entry, c.logged));
        EXPECT_EQ(program.objects(), c.after);
        program.undo();
        EXPECT_EQ(program.objects(), original);
    }

    // The Delete key on the object clicked last.
    program.input(QStringList{"mousemove"} + program.at(0, 250));
    program.input({"click", "1"});
    program.input({"key", "Delete"});
    EXPECT_TRUE(waitUntil([&] { return logCount(program.run, "delete object num=1") == 2; }));
    EXPECT_EQ(program.objects(), "0:0-199 3:0-29" + groupOfTwo);
    program.undo();
    EXPECT_EQ(program.objects(), original);
}
