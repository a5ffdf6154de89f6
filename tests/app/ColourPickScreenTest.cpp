// The colour window's screen pick as a person uses it: the real program on an X server under a
// window manager, the window floating, its pick button clicked with xdotool and the pick ended
// by a click somewhere else in the program. Read back from the texts the program paints, the
// screen's pixels and the project it saves.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

namespace fs = std::filesystem;
using namespace TestSupport;

std::string hexOf(QRgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", qRed(c), qGreen(c), qBlue(c));
    return text;
}

// The pick ends at a click into any window of the program, also into the toolkit's widgets in
// the main window (the explorer's file list, the menu bar): the pixel there is taken, the title
// comes back and the widget does not get the click (no menu opens from the menu bar).
TEST(ColourPickScreen, AClickOnTheExplorerOrTheMenuBarEndsThePickWithItsPixel)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 99, {"図形\n色=ff0000", "標準描画"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure,
        "[Window.setting.color]\r\nhide=0\r\nfloating=1\r\nx=900\r\ny=300\r\nw=360\r\nh=420\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    QRect pane;
    ASSERT_TRUE(waitUntil([&] {
        const QRect before = pane;
        pane = clientArea(program.display, "^色設定");
        return !pane.isNull() && pane == before;
    }, 20000, 500)) << "no floating colour pane";
    const QRect main = clientArea(program.display, "^p\\.tvp2");
    ASSERT_FALSE(main.isNull());
    ASSERT_TRUE(waitUntil([&] { return lastPainted(program.painted(), "図形 [色]").has_value(); }))
        << "the window does not edit the focused figure's colour";
    // The pick button is the last of the title's two (22 wide, 18 of them drawn) at its right end.
    const QPoint pickButton(pane.left() + pane.width() - 13, pane.top() + 11);
    const fs::path png = program.run.root / "screen.png";

    struct Place {
        const char* what;
        QPoint at;
    };
    const Place places[] = {
        {"the explorer's file list", main.topLeft() + QPoint(90, 300)},
        {"the menu bar", main.topLeft() + QPoint(300, 10)},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        size_t mark = program.painted().size();
        program.clickAt(pickButton.x(), pickButton.y());
        ASSERT_TRUE(waitUntil([&] { return lastPainted(program.painted(), "マウスクリックで色を取得", mark).has_value(); }))
            << "the pick did not start";
        // The colour there, read before the pointer (whose crosshair the screenshot shows) goes.
        const QImage screen = restingScreen(program.display, png);
        ASSERT_FALSE(screen.isNull());
        const std::string pixel = hexOf(screen.pixel(place.at));
        program.input({"mousemove", QString::number(place.at.x()), QString::number(place.at.y())});
        mark = program.painted().size();
        program.input({"click", "1"});
        program.settle();
        EXPECT_TRUE(waitUntil([&] { return lastPainted(program.painted(), "図形 [色]", mark).has_value(); }))
            << "the title still asks for the click";
        // Ctrl+S reaches the program: no menu opened from the menu bar holds the keys.
        const std::string saved = program.save();
        EXPECT_EQ(ScreenSession::value(saved, "0.0", "色"), pixel) << saved;
    }
    program.finish();
}

} // namespace
