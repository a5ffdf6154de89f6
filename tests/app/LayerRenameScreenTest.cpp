// The real program on an X server (Xvfb) under a window manager (openbox), the timeline floating
// over the main window: a right click on a layer header sent with xdotool opens the layer menu, the
// keyboard chooses "レイヤー名を変更", and the dialog opens where the menu did, one row high with no OK
// button; the typed name and Enter rename the layer, which the header paints and the project saved
// with Ctrl+S keeps. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// The timeline floats at (100, 400), 600 x 300, over the main window (0, 0, 1280 x 1000), so
// that a dialog placed at a point of it stays on its owner, the main window.
class RenameRun {
public:
    explicit RenameRun(const QString& display) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        // Not an automation run: the dialog waits for the keyboard.
        run.environment.remove("TARVOK2_AUTOMATION");
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=1000\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=400\r\nw=600\r\nh=300\r\n");
        // Layer 3, renamed here, lies among used layers: the project keeps its settings.
        const fs::path project = run.root / "p.tvp2";
        run.writeFile(project, sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"})
                + object(1, 3, 0, 29, {"図形", "標準描画"}));
        run.start({QString::fromStdString(project.string())});
        // Without automation the start-up's warning about the GPU waits for the user.
        started = waitUntil([&] {
            answerMessageBoxes(display);
            return run.waitForLog(run.dataFolder() / "Log", "startup finished.", 500);
        }, 2 * kScreenWaitMs);
    }
    // Saves the project with Ctrl+S as a user would and ends the program; the saved project.
    std::string saveAndEnd()
    {
        input({"key", "ctrl+s"});
        EXPECT_TRUE(run.waitForLog(run.dataFolder() / "Log", "save project file"));
        run.terminate();
        return run.readFile(run.root / "p.tvp2");
    }
    // The program takes its input in the order the server hands it over; what an input
    // brings is waited for where the test reads it.
    void input(const QStringList& args) { EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString(); }
    // The client area of the first shown window whose title matches, once the window
    // manager has taken it in and it stays where it is.
    QRect window(const QString& title) { return mainWindowShown(display, run, title); }
    bool gone(const QString& title)
    {
        return waitUntil([&] { return findWindow(display, title).isEmpty(); });
    }
    // The screen once it has come to rest.
    QImage shot(const std::string& name)
    {
        const QImage screen = restingScreen(display, run.root / name);
        EXPECT_FALSE(screen.isNull()) << "the screen did not come to rest";
        return screen;
    }

    QString display;
    ProgramRun run;
    bool started = false;
};

// Whether two screenshots differ anywhere inside the rectangle.
bool differs(const QImage& a, const QImage& b, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

} // namespace

TEST(LayerRenameScreen, TheOneRowDialogOpensAtTheMenuPointAndEnterNamesTheLayer)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    RenameRun program(display);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect timeline = program.window("^レイヤー編集$");
    ASSERT_FALSE(timeline.isNull());

    // Layer 3's header (rows of "LayerHeight" 30 below the ruler); layer 4's below it.
    constexpr int kHeaderX = 40, kRulerHeight = 33, kRow = 30;
    const QRect row3(timeline.x() + 2, timeline.y() + kRulerHeight + 2 * kRow + 2, 100, kRow - 4);
    const QRect row4 = row3.translated(0, kRow);
    // The pointer over the header, as it is when the menu opens and after the dialog closed.
    const QPoint click(timeline.x() + kHeaderX, row3.center().y());
    auto pointAt = [&] {
        program.input({"mousemove", QString::number(click.x() + 300), QString::number(click.y() - 200)});
        program.input({"mousemove", QString::number(click.x()), QString::number(click.y())});
    };
    // The menu opened at the pointer: its white body beside it. Keys go to the menu once it
    // is there to take them (before, the server hands them to whichever window has the focus).
    auto menuShown = [&] {
        return waitUntil([&] {
            const fs::path png = program.run.root / "menu.png";
            if (!shoot(display, png))
                return false;
            const QImage s(QString::fromStdString(png.string()));
            return !s.isNull() && near(s.pixel(click.x() + 40, click.y() + 12), 255, 255, 255, 12);
        });
    };
    // A first menu, closed at once, makes layer 3 the current one as the second will.
    pointAt();
    program.input({"click", "3"});
    ASSERT_TRUE(menuShown()) << "no layer menu";
    program.input({"key", "Escape"});
    pointAt();
    const QImage before = program.shot("before.png");
    ASSERT_FALSE(before.isNull());
    program.input({"click", "3"});
    ASSERT_TRUE(menuShown()) << "no layer menu";
    // The fourth entry of the layer menu.
    for (int i = 0; i < 4; ++i)
        program.input({"key", "Down"});
    program.input({"key", "Return"});

    ASSERT_FALSE(program.window("^レイヤー名を変更$").isNull()) << program.run.standardError();
    const WindowPlace dialog = windowPlace(display, findWindow(display, "^レイヤー名を変更$"));
    // Its frame's corner at the point where the menu opened.
    EXPECT_LE((dialog.frame.topLeft() - click).manhattanLength(), 2)
        << dialog.frame.x() << "," << dialog.frame.y() << " for " << click.x() << "," << click.y();
    // One row and no OK button below it.
    EXPECT_LT(dialog.client.height(), 60) << dialog.client.height();
    program.shot("dialog.png");

    program.input({"type", "BG Layer"});
    program.input({"key", "Return"});
    ASSERT_TRUE(program.gone("^レイヤー名を変更$"));
    // The window manager brought the dialog's owner, the main window, forward over the
    // floating timeline: raise the timeline again to look at it.
    program.input({"windowraise", findWindow(display, "^レイヤー編集$")});
    pointAt();
    const QImage after = program.shot("after.png");
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(differs(before, after, row3)) << "layer 3's header shows its name";
    EXPECT_FALSE(differs(before, after, row4)) << "layer 4's is as it was";

    const std::string saved = program.saveAndEnd();
    EXPECT_NE(saved.find("name=BG Layer"), std::string::npos) << saved;
}
