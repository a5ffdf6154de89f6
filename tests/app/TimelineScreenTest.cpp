// The real program on an X server (Xvfb, managed by openbox) with the timeline floating at
// its stored place: a screenshot taken with ffmpeg's x11grab shows A's bar and the cursor
// where the pane draws them; a drag, Ctrl+Z, a click under an object's tooltip, Ctrl+C and
// Ctrl+V under the pointer sent with xdotool end in the projects a user expects, and a file
// dragged in from another program through the desktop's drag protocol is taken. Skipped
// where Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

// The two figures of the first test: A on layer 0 over frames 0..29, B on layer 1 over 40..69.
std::string twoFigures()
{
    return TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
        + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"});
}

// The program on the X server with the timeline floating at (100, 700), 600 x 280 (its frame
// there); the project is written back to resume.tvp2 when it ends.
class ScreenRun {
public:
    ScreenRun(const QString& display, const std::string& project) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=400\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=700\r\nw=600\r\nh=280\r\n[Edit]\r\nEditResume=1\r\n");
        const fs::path path = run.root / "p.tvp2";
        run.writeFile(path, project);
        run.start({QString::fromStdString(path.string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.");
        pane = clientArea(display, "レイヤー編集");
        started = started && !pane.isNull() && waitUntil([&] { return !clientArea(display, "レイヤー編集").isNull(); });
        QThread::msleep(1000);
    }
    // A point of the pane on the screen.
    QString x(int px) const { return QString::number(pane.x() + px); }
    QString y(int py) const { return QString::number(pane.y() + py); }
    void input(const QStringList& args, int settleMs = 150)
    {
        EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString();
        QThread::msleep(settleMs);
    }
    // Ends the program; the resumed project it wrote.
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    QString display;
    ProgramRun run;
    QRect pane; // the timeline's client area on the screen
    bool started = false;
};

// The text of the object on a layer, its effects' sections included ("" when none is there).
std::string objectOnLayer(std::string project, int layer)
{
    std::erase(project, '\r');
    // Object sections are "[n]"; the sections of its effects, "[n.m]", follow it.
    const std::string key = "\nlayer=" + std::to_string(layer) + "\n";
    size_t at = project.find("\n[");
    while (at != std::string::npos) {
        const std::string name = project.substr(at + 2, project.find(']', at) - at - 2);
        size_t next = project.find("\n[", at + 1);
        const std::string own = project.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && (own + "\n").find(key) != std::string::npos) {
            while (next != std::string::npos && project.compare(next + 2, name.size() + 1, name + ".") == 0)
                next = project.find("\n[", next + 1);
            return project.substr(at, next == std::string::npos ? std::string::npos : next - at);
        }
        at = next;
    }
    return {};
}

bool haveInputTools()
{
    return !QStandardPaths::findExecutable("xdotool").isEmpty() && !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

QImage screenshot(const QString& display, const fs::path& png)
{
    return shoot(display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
}

// Each test on a server of its own.
class TimelineScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveInputTools())
            GTEST_SKIP() << "ffmpeg and xdotool are needed";
        server = std::make_unique<XServer>();
        if (!server->started)
            GTEST_SKIP() << "no X server with a window manager could be started";
    }
    std::unique_ptr<XServer> server;
};

TEST_F(TimelineScreen, AFloatingTimelineShowsItsBarsAndTakesADragAndAnUndoFromTheXServer)
{
    const QString display = server->display;
    {
        ScreenRun program(display, twoFigures());
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QImage screen = screenshot(display, program.run.root / "screen.png");
        ASSERT_FALSE(screen.isNull());
        // The window's frame where it was stored, and the main window its owner, which the
        // window manager keeps it above.
        const QString timeline = findWindow(display, "レイヤー編集"), main = findWindow(display, "^p\\.tvp2");
        ASSERT_FALSE(main.isEmpty());
        const QRect frame = windowPlace(display, timeline).frame;
        EXPECT_LE((frame.topLeft() - QPoint(100, 700)).manhattanLength(), 2) << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(frame.width() - 600) + std::abs(frame.height() - 280), 2) << frame.width() << "x" << frame.height();
        EXPECT_TRUE(xClient(display, "xprop", {"-id", timeline, "WM_TRANSIENT_FOR"})
                        .contains(QString::number(main.toULongLong(), 16)))
            << xClient(display, "xprop", {"-id", timeline, "WM_TRANSIENT_FOR"}).toStdString();
        // Pane pixels (110..139, 38..61) are A's bar; column 110 the cursor.
        const int left = program.pane.x(), top = program.pane.y();
        EXPECT_TRUE(near(screen.pixel(left + 110, top + 50), 0xff, 0x40, 0x40, 12)) << "cursor column";
        EXPECT_TRUE(near(screen.pixel(left + 112, top + 39), 0x3b, 0x6f, 0xa8, 12)) << "the bar's gradient starts";
        EXPECT_TRUE(near(screen.pixel(left + 139, top + 39), 0x2a, 0x4f, 0x7a, 12)) << "and ends";
        EXPECT_FALSE(near(screen.pixel(left + 141, top + 39), 0x2a, 0x4f, 0x7a, 12));
    }
    // A's body from pane x 120 to 135: the end snaps to B, as offscreen.
    auto drag = [](ScreenRun& program) {
        program.input({"mousemove", program.x(120), program.y(50)}, 200);
        program.input({"mousedown", "1"});
        for (int dx = 123; dx <= 135; dx += 4)
            program.input({"mousemove", program.x(std::min(dx, 135)), program.y(50)}, 50);
        program.input({"mousemove", program.x(135), program.y(50)}, 200);
        program.input({"mouseup", "1"}, 300);
    };
    {
        ScreenRun program(display, twoFigures());
        ASSERT_TRUE(program.started);
        drag(program);
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=10,39"), std::string::npos) << resumed;
    }
    {
        ScreenRun program(display, twoFigures());
        ASSERT_TRUE(program.started);
        drag(program);
        program.input({"key", "ctrl+z"}, 300);
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=0,29"), std::string::npos) << resumed;
        EXPECT_NE(program.run.allLogText(program.run.dataFolder() / "Log").find("Undo: 1"), std::string::npos);
    }
}

// An object's tooltip opens just under the pointer, over the next layer: the click there
// goes through it to the object under the pointer.
TEST_F(TimelineScreen, AClickUnderAnObjectsTooltipSelectsTheObjectUnderThePointer)
{
    // A on layer 0 and B on layer 1, both over frames 0..59 (pane x 110..169).
    ScreenRun program(server->display, TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 59, {"図形\n図形の種類=四角形", "標準描画"})
            + object(1, 1, 0, 59, {"図形\n図形の種類=円", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const int px = kHeaders + 40, onA = kRuler + kLayer - 6, onB = onA + 26;
    const QImage before = screenshot(server->display, program.run.root / "before.png");
    program.input({"mousemove", program.x(px - 10), program.y(onA)}, 100);
    program.input({"mousemove", program.x(px), program.y(onA)}, 1500);
    // The tip covers B's bar where the click goes.
    const QImage tipped = screenshot(server->display, program.run.root / "tip.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(tipped.isNull());
    const QPoint at(program.pane.x() + px + 4, program.pane.y() + onB);
    EXPECT_NE(before.pixel(at), tipped.pixel(at)) << "no tooltip under the click point";
    program.input({"mousemove", program.x(px), program.y(onB)}, 50);
    program.input({"click", "1"}, 500);
    const std::string resumed = program.finish();
    EXPECT_NE(objectOnLayer(resumed, 1).find("focus=1"), std::string::npos) << resumed;
    EXPECT_EQ(objectOnLayer(resumed, 0).find("focus=1"), std::string::npos) << resumed;
}

// Ctrl+V with the pointer over the object area pastes at the layer and frame under it.
TEST_F(TimelineScreen, CtrlVPastesUnderThePointer)
{
    ScreenRun program(server->display, twoFigures());
    ASSERT_TRUE(program.started) << program.run.standardError();
    program.input({"mousemove", program.x(kHeaders + 15), program.y(kRuler + 15)}, 200);
    program.input({"click", "1"}, 300);
    program.input({"key", "ctrl+c"}, 200);
    // Layer 3, frame 200.
    program.input({"mousemove", program.x(kHeaders + 200), program.y(kRuler + 3 * kLayer + 10)}, 300);
    program.input({"key", "ctrl+v"}, 500);
    const std::string resumed = program.finish();
    EXPECT_NE(objectOnLayer(resumed, 3).find("frame=200,229"), std::string::npos) << resumed;
}

// Files dragged from another program enter the pane over the ruler, as a drag from a file
// manager above the window does: the pane keeps taking the drag, the layer under the
// pointer accepts the file (the other program is told it may copy), and the drop places it
// there.
TEST_F(TimelineScreen, AFileDragEnteringOverTheRulerDropsTheFileOnALayer)
{
    ScreenRun program(server->display, twoFigures());
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path picture = program.run.root / "picture.png";
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

    QProcess source;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", server->display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    source.setProcessEnvironment(env);
    source.start(TARVOK2_DRAG_SOURCE, {"100", "450", QString::fromStdString(picture.string())});
    ASSERT_TRUE(source.waitForReadyRead(20000));
    ASSERT_TRUE(waitUntil([&] { return !clientArea(server->display, "^drag source$").isNull(); }));
    const QRect from = clientArea(server->display, "^drag source$");
    // Straight down from the other window into layer 2 at pane x 300.
    program.input({"mousemove", QString::number(from.center().x()), QString::number(from.center().y())}, 300);
    program.input({"mousedown", "1"}, 300);
    const int x = program.pane.x() + 300;
    for (int y = from.center().y() + 10; y < program.pane.y() - 10; y += 40)
        program.input({"mousemove", QString::number(x), QString::number(y)}, 60);
    for (int py : {2, 8, 16, 24, kRuler + 2 * kLayer + 5, kRuler + 2 * kLayer + 15})
        program.input({"mousemove", QString::number(x), program.y(py)}, 200);
    program.input({"mouseup", "1"}, 500);
    EXPECT_TRUE(source.waitForFinished(20000));
    EXPECT_EQ(source.readAllStandardOutput().trimmed().split('\n').last().toStdString(), "copy");
    const std::string resumed = program.finish();
    // The picture on layer 2 from the frame under the drop (pane x 300, one pixel a frame).
    const std::string dropped = objectOnLayer(resumed, 2);
    EXPECT_NE(dropped.find("ファイル=" + picture.string()), std::string::npos) << resumed;
    EXPECT_NE(dropped.find("\nframe=190,"), std::string::npos) << dropped;
}

} // namespace
