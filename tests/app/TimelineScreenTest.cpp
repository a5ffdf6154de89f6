// The real program on an X server (Xvfb) with the timeline floating at its stored place:
// a screenshot taken with ffmpeg's x11grab shows A's bar and the cursor where the pane
// draws them. Skipped where Xvfb or ffmpeg is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

class XServer {
public:
    explicit XServer(const QString& display) : display(display)
    {
        server.start("Xvfb", {display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        started = server.waitForStarted(5000);
        QThread::msleep(500);
        started = started && server.state() == QProcess::Running;
    }
    ~XServer()
    {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
    QString display;
    QProcess server;
    bool started = false;
};

bool shoot(const QString& display, const fs::path& png)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                               "1920x1080", "-i", display, "-frames:v", "1", QString::fromStdString(png.string())});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

bool near(QRgb c, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

TEST(TimelineScreen, AFloatingTimelineShowsItsBarsAndCursorOnTheScreen)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "Xvfb and ffmpeg are needed";
    const QString display = ":" + QString::number(90 + ::getpid() % 400);
    XServer x(display);
    if (!x.started)
        GTEST_SKIP() << "no X server could be started";

    TestSupport::ProgramRun run;
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", display);
    // The timeline floats at 100, 760 (600 x 280), below the main window.
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n"
        "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=760\r\nw=600\r\nh=280\r\n");
    const fs::path project = run.root / "p.tvp2";
    using TestSupport::object;
    run.writeFile(project, TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
            + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"}));
    run.start({QString::fromStdString(project.string())});
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    QThread::msleep(1500);
    const fs::path png = run.root / "screen.png";
    ASSERT_TRUE(shoot(display, png));
    EXPECT_TRUE(run.terminate());
    const QImage screen(QString::fromStdString(png.string()));
    ASSERT_FALSE(screen.isNull());
    // Pane pixels (110..139, 38..61) are A's bar; column 110 the cursor.
    const int left = 100, top = 760;
    EXPECT_TRUE(near(screen.pixel(left + 110, top + 50), 0xff, 0x40, 0x40, 12)) << "cursor column";
    EXPECT_TRUE(near(screen.pixel(left + 112, top + 39), 0x3b, 0x6f, 0xa8, 12)) << "the bar's gradient starts";
    EXPECT_TRUE(near(screen.pixel(left + 139, top + 39), 0x2a, 0x4f, 0x7a, 12)) << "and ends";
    EXPECT_FALSE(near(screen.pixel(left + 141, top + 39), 0x2a, 0x4f, 0x7a, 12));
}

} // namespace
