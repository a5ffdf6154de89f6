// The real program on an X server (Xvfb) with the timeline floating at its stored place:
// a screenshot taken with ffmpeg's x11grab shows A's bar and the cursor where the pane
// draws them, and a drag and Ctrl+Z sent with xdotool end in the project the offscreen run
// gives. Skipped where Xvfb, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// The program on the X server with the timeline floating at (100, 760), 600 x 280, and the
// project's A and B figures; the project is written back to resume.tvp2 when it ends.
class ScreenRun {
public:
    explicit ScreenRun(const QString& display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=760\r\nw=600\r\nh=280\r\n[Edit]\r\nEditResume=1\r\n");
        const fs::path project = run.root / "p.tvp2";
        using TestSupport::object;
        run.writeFile(project, TestSupport::sceneHeader(640, 360)
                + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
                + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"}));
        run.start({QString::fromStdString(project.string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.");
        QThread::msleep(1500);
    }
    // Ends the program; the resumed project it wrote.
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    TestSupport::ProgramRun run;
    bool started = false;
};

constexpr int kLeft = 100, kTop = 760;

TEST(TimelineScreen, AFloatingTimelineShowsItsBarsAndTakesADragAndAnUndoFromTheXServer)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "Xvfb and ffmpeg are needed";
    const QString display = ":" + QString::number(90 + ::getpid() % 400);
    XServer x(display);
    if (!x.started)
        GTEST_SKIP() << "no X server could be started";
    {
        ScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        const fs::path png = program.run.root / "screen.png";
        ASSERT_TRUE(shoot(display, png));
        const QImage screen(QString::fromStdString(png.string()));
        ASSERT_FALSE(screen.isNull());
        // Pane pixels (110..139, 38..61) are A's bar; column 110 the cursor.
        EXPECT_TRUE(near(screen.pixel(kLeft + 110, kTop + 50), 0xff, 0x40, 0x40, 12)) << "cursor column";
        EXPECT_TRUE(near(screen.pixel(kLeft + 112, kTop + 39), 0x3b, 0x6f, 0xa8, 12)) << "the bar's gradient starts";
        EXPECT_TRUE(near(screen.pixel(kLeft + 139, kTop + 39), 0x2a, 0x4f, 0x7a, 12)) << "and ends";
        EXPECT_FALSE(near(screen.pixel(kLeft + 141, kTop + 39), 0x2a, 0x4f, 0x7a, 12));
    }
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is needed for the input part";
    // A's body from pane x 120 to 135: the end snaps to B, as offscreen.
    auto drag = [&] {
        // The first press after start is the drag itself, though the floating window is
        // activated only by it on a server without a window manager.
        const QString y = QString::number(kTop + 50);
        EXPECT_TRUE(xdotool(display, {"mousemove", QString::number(kLeft + 120), y}));
        QThread::msleep(200);
        EXPECT_TRUE(xdotool(display, {"mousedown", "1"}));
        for (int dx = 123; dx <= 135; dx += 4)
            EXPECT_TRUE(xdotool(display, {"mousemove", QString::number(kLeft + std::min(dx, 135)), y}));
        EXPECT_TRUE(xdotool(display, {"mousemove", QString::number(kLeft + 135), y}));
        QThread::msleep(200);
        EXPECT_TRUE(xdotool(display, {"mouseup", "1"}));
        QThread::msleep(300);
    };
    {
        ScreenRun program(display);
        ASSERT_TRUE(program.started);
        drag();
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=10,39"), std::string::npos) << resumed;
    }
    {
        ScreenRun program(display);
        ASSERT_TRUE(program.started);
        drag();
        EXPECT_TRUE(xdotool(display, {"key", "ctrl+z"}));
        QThread::msleep(300);
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=0,29"), std::string::npos) << resumed;
        EXPECT_NE(program.run.allLogText(program.run.dataFolder() / "Log").find("Undo: 1"), std::string::npos);
    }
}

} // namespace
