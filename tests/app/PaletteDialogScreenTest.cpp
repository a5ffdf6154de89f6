// The real program on an X server (Xvfb) under a window manager (openbox), the colour window
// floating: a click sent with xdotool on its palette switch button opens the palette menu, whose
// last entry "新しいパレットを作成" opens the name dialog. The dialog has an OK button under its single row,
// so Enter leaves it open; the OK button writes the palette file. Where a tool or the X server is
// missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>

#include "app/ProgramRun.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;
using namespace TestSupport;

TEST(PaletteDialogScreen, TheNameDialogHasItsOkButtonAndEnterAloneDoesNotEndIt)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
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
    }, 2 * kScreenWaitMs)) << run.standardError();
    // The program takes its input in the order the server hands it over; what an input brings
    // is waited for where the test reads it.
    auto input = [&](const QStringList& args) { EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString(); };
    const QRect colours = mainWindowShown(display, run, "^色設定$");
    ASSERT_FALSE(colours.isNull());

    // The title row's two buttons sit at its right end, the palette switch first (the pane's
    // item height is 22 to 24 pixels: 35 pixels from the edge is inside it either way).
    input({"mousemove", QString::number(colours.right() - 35), QString::number(colours.top() + 11)});
    input({"click", "1"});
    input({"key", "Up"});
    input({"key", "Return"});

    const QString title = "^パレットを作成 - 色設定$";
    ASSERT_TRUE(waitUntil([&] { return !findWindow(display, title).isEmpty(); })) << "no name dialog";
    // One row and the OK button's row below it (a single row alone is under 60 pixels high).
    EXPECT_GE(windowPlace(display, findWindow(display, title)).client.height(), 60);

    // What the dialog shows, and whether it has changed by more than its blinking caret.
    const QRect dialog = windowPlace(display, findWindow(display, title)).client;
    auto picture = [&] {
        const fs::path png = run.root / "dialog.png";
        return shoot(display, png) ? QImage(QString::fromStdString(png.string())).copy(dialog) : QImage();
    };
    auto changed = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n > 40;
    };
    const QImage empty = picture();
    input({"type", "shot"});
    QImage typed;
    ASSERT_TRUE(waitUntil([&] { return changed(empty, typed = picture()); })) << "the typed name does not show";
    // Enter, then more letters: they show only once Enter has been taken, and only in a
    // dialog that is still there. Back-space takes them away again.
    input({"key", "Return"});
    input({"type", "xyz"});
    EXPECT_TRUE(waitUntil([&] { return findWindow(display, title).isEmpty() || changed(typed, picture()); }));
    ASSERT_FALSE(findWindow(display, title).isEmpty()) << "Enter ended the dialog";
    input({"key", "BackSpace", "BackSpace", "BackSpace"});
    const fs::path palette = run.dataFolder() / "Default" / "shot.palette";
    EXPECT_FALSE(fs::exists(palette));

    // The focus goes from the name to the OK button, which the space bar presses.
    input({"key", "Tab"});
    input({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return fs::exists(palette); })) << "OK wrote no palette";
    EXPECT_TRUE(run.terminate());
}
