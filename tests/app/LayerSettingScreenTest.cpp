// The layer settings pane floating beside the main window of the real program on an X server under
// a window manager: a drag on a slider sent with xdotool keeps the pointer in sight as the settings
// window's sliders do, and hides it when the settings window's "SlideMouseHidden" asks for that.
// The pointer is read back from screenshots, which draw it. Where a tool or the X server is missing
// the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// Pixels of b that differ from a in the square of 24 pixels at (x, y).
int changed(const QImage& a, const QImage& b, int x, int y)
{
    int count = 0;
    for (int py = y - 12; py < y + 12; ++py)
        for (int px = x - 12; px < x + 12; ++px)
            count += a.pixel(px, py) != b.pixel(px, py) ? 1 : 0;
    return count;
}

// Whether the pointer shows while the X slider of the layer pane is dragged down into the
// pane's empty lower part.
bool pointerShownWhileSliding(const QString& display, const std::string& settings)
{
    ScreenSession program(display,
        "[Window.layer.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=260\r\nh=200\r\n" + settings,
        TestSupport::sceneHeader(640, 360) + TestSupport::object(0, 0, 0, 29, {"図形", "標準描画"}));
    EXPECT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("レイヤー設定");
    EXPECT_FALSE(client.isNull());
    if (client.isNull())
        return false;
    // The first row under the title (style.conf: rows of 22 pixels, margins of 4) and a place
    // below the four rows.
    const int sliderX = client.right() - 40, sliderY = client.top() + 28 + 11;
    const int emptyX = client.left() + 40, emptyY = client.bottom() - 30;
    program.input({"mousemove", QString::number(sliderX), QString::number(sliderY)});
    const QImage before = program.shot();
    program.input({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        program.input({"mousemove", QString::number(sliderX + (emptyX - sliderX) * step / 4),
            QString::number(sliderY + (emptyY - sliderY) * step / 4)});
    const QImage during = program.shot();
    program.input({"mouseup", "1"});
    program.finish();
    EXPECT_FALSE(before.isNull() || during.isNull());
    return !before.isNull() && !during.isNull() && changed(before, during, emptyX, emptyY) > 8;
}

TEST(LayerSettingScreen, SlidingKeepsThePointerInSightUnlessTheSettingsWindowHidesIt)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    EXPECT_TRUE(pointerShownWhileSliding(server.display, "")) << "the pointer vanished while sliding";
    EXPECT_FALSE(pointerShownWhileSliding(server.display, "[Setting]\r\nSlideMouseHidden=1\r\n"));
}

} // namespace
