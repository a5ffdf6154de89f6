// The real program on an X server (Xvfb, managed by openbox) with the scene list and the object
// list floating at their stored places: a screenshot shows the entries' colours, the X window
// carries the project's name, and a click on S1 sent with xdotool makes it the current scene. Where
// a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// A floating list has no title strip (its window's title names it): the entries start at
// the top of the client area. "ListItemHeight" + 2 each.
constexpr int kHeader = 0, kEntry = 26;

std::string qProject()
{
    std::string text = "[project]\nversion=2001900\ndisplay.scene=0\n";
    const char* names[] = {"Root", "S1", "S2"};
    for (int id = 0; id < 3; ++id)
        text += "[scene." + std::to_string(id) + "]\nscene=" + std::to_string(id) + "\nname=" + names[id]
            + "\nvideo.width=640\nvideo.height=360\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\ndisplay.order="
            + std::to_string(id) + "\ncursor.frame=" + (id == 0 ? "10" : "0") + "\n";
    text += object(0, 0, 0, 29, {"図形\n図形の種類=四角形", "標準描画"});
    text += object(1, 5, 0, 99, {"音声ファイル", "音声再生"});
    return text;
}

class PanesRun {
public:
    explicit PanesRun(const QString& display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=500\r\n"
            "[Window.scene.list]\r\nfloating=1\r\nx=100\r\ny=600\r\nw=320\r\nh=200\r\n"
            "[Window.object.list]\r\nfloating=1\r\nx=500\r\ny=600\r\nw=320\r\nh=200\r\n[Edit]\r\nEditResume=1\r\n");
        const fs::path project = run.root / "q.tvp2";
        run.writeFile(project, qProject());
        run.start({QString::fromStdString(project.string())});
        // Both lists float in windows of their own, shown after start-up.
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !mainWindowShown(display, run, "シーンリスト").isNull()
            && !mainWindowShown(display, run, "オブジェクトリスト").isNull();
    }
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    ProgramRun run;
    bool started = false;
};

TEST(PanesScreen, FloatingListsShowTheirEntriesAndTakeAClickFromTheXServer)
{
    XServer x;
    if (!ScreenSession::usable(x))
        return; // the failure says why
    const QString display = x.display;
    PanesRun program(display);
    ASSERT_TRUE(program.started) << program.run.standardError();
    // The client areas inside the frames the window manager drew at the stored places.
    const QRect scenes = mainWindowShown(display, program.run, "シーンリスト"),
                objects = mainWindowShown(display, program.run, "オブジェクトリスト");
    ASSERT_FALSE(scenes.isNull());
    ASSERT_FALSE(objects.isNull());
    const int kLeft = scenes.x(), kTop = scenes.y(), kObjectsLeft = objects.x();
    EXPECT_EQ(objects.y(), kTop);
    const fs::path png = program.run.root / "screen.png";
    ASSERT_TRUE(shoot(display, png));
    const QImage screen(QString::fromStdString(png.string()));
    ASSERT_FALSE(screen.isNull());
    // Root is current ("ButtonBodySelect"), S1 plain ("ButtonBody"), each over a "Grouping" strip.
    EXPECT_TRUE(near(screen.pixel(kLeft + 250, kTop + kHeader + 12), 0x35, 0x59, 0x7f, 6)) << "Root";
    EXPECT_TRUE(near(screen.pixel(kLeft + 250, kTop + kHeader + kEntry + 12), 0x33, 0x33, 0x33, 6)) << "S1";
    EXPECT_TRUE(near(screen.pixel(kLeft + 250, kTop + kHeader + kEntry - 1), 0x26, 0x26, 0x26, 6)) << "strip";
    // The object list: two entries in "ButtonBody" (nothing focused), then the background.
    EXPECT_TRUE(near(screen.pixel(kObjectsLeft + 150, kTop + kHeader + 12), 0x33, 0x33, 0x33, 6)) << "figure";
    EXPECT_TRUE(near(screen.pixel(kObjectsLeft + 150, kTop + kHeader + kEntry + 12), 0x33, 0x33, 0x33, 6)) << "audio";
    EXPECT_TRUE(near(screen.pixel(kObjectsLeft + 150, kTop + kHeader + 2 * kEntry + 12), 0x1c, 0x1c, 0x1c, 6)) << "end";

    // The main window's X name is the project's file name.
    EXPECT_TRUE(xdotool(display, {"search", "--name", "^q\\.tvp2$"}));
    EXPECT_TRUE(sendInput(display, program.run,
        {"mousemove", QString::number(kLeft + 150), QString::number(kTop + kHeader + kEntry + 12)}));
    EXPECT_TRUE(sendInput(display, program.run, {"click", "1"}));
    const std::string resumed = program.finish();
    EXPECT_NE(resumed.find("display.scene=1"), std::string::npos) << resumed;
}

} // namespace
