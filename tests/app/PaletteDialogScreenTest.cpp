// The real program on an X server (Xvfb) under a window manager (openbox), the colour window
// floating: a click sent with xdotool on its palette switch button opens the palette menu, whose
// last entry "新しいパレットを作成" opens the name dialog. The dialog has an OK button under its
// single row, so Enter leaves it open; the OK button writes the palette file. Skipped where
// Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QThread>
#include <filesystem>

#include "app/ProgramRun.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;
using namespace TestSupport;

TEST(PaletteDialogScreen, TheNameDialogHasItsOkButtonAndEnterAloneDoesNotEndIt)
{
    XServer server;
    if (const std::string why = ScreenSession::unavailable(server); !why.empty())
        GTEST_SKIP() << why;
    const QString display = server.display;
    ProgramRun run;
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", display);
    // Not an automation run: the dialog waits for the keyboard.
    run.environment.remove("TARVOK2_AUTOMATION");
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=1000\r\n"
        "[Window.setting.color]\r\nhide=0\r\nfloating=1\r\nx=200\r\ny=150\r\nw=420\r\nh=560\r\n");
    run.start();
    ASSERT_TRUE(waitUntil([&] {
        answerMessageBoxes(display);
        return run.waitForLog(run.dataFolder() / "Log", "startup finished.", 500);
    }, 60000)) << run.standardError();
    auto input = [&](const QStringList& args, int settleMs = 200) {
        EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString();
        QThread::msleep(settleMs);
    };
    QRect colours;
    ASSERT_TRUE(waitUntil([&] { return !(colours = clientArea(display, "^色設定$")).isNull(); }));
    QThread::msleep(1000);

    // The title row's two buttons sit at its right end, the palette switch first (the pane's
    // item height is 22 to 24 pixels: 35 pixels from the edge is inside it either way).
    input({"mousemove", QString::number(colours.right() - 35), QString::number(colours.top() + 11)});
    input({"click", "1"}, 700);
    input({"key", "Up"}, 150);
    input({"key", "Return"}, 500);

    const QString title = "^パレットを作成 - 色設定$";
    ASSERT_TRUE(waitUntil([&] { return !findWindow(display, title).isEmpty(); })) << "no name dialog";
    // One row and the OK button's row below it (a single row alone is under 60 pixels high).
    EXPECT_GE(windowPlace(display, findWindow(display, title)).client.height(), 60);

    input({"type", "shot"});
    input({"key", "Return"}, 800);
    EXPECT_FALSE(findWindow(display, title).isEmpty()) << "Enter ended the dialog";
    const fs::path palette = run.dataFolder() / "Default" / "shot.palette";
    EXPECT_FALSE(fs::exists(palette));

    // The focus goes from the name to the OK button, which the space bar presses.
    input({"key", "Tab"});
    input({"key", "space"}, 500);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(palette); })) << "OK wrote no palette";
    EXPECT_TRUE(run.terminate());
}
