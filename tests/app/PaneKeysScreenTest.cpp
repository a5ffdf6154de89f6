// Keys and drags on the panes as a user gives them on an X server (Xvfb, managed by openbox):
// a right-button drag in the object settings pans the list from where it was grasped. What
// the panes show is read back from screenshots. Skipped where the X tools are missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <string>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/SettledArea.h"

namespace {

using TestSupport::ScreenSession;

class PaneKeysScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = ScreenSession::unavailable(server); !why.empty())
            GTEST_SKIP() << why;
    }
    TestSupport::XServer server;
};

// The settings float at (1300, 100), 400 x 600, over a figure with four filters (a list far
// taller than the pane). One wheel notch scrolls it by two rows; a right-button drag 48
// pixels up from the middle of the pane moves the list 48 pixels further, as if the list
// were held at the pressed point.
TEST_F(PaneKeysScreen, ARightDragInTheSettingsPansTheListFromThePressedPoint)
{
    std::string figure = TestSupport::object(0, 0, 0, 99, {"図形", "標準描画", "ぼかし", "ぼかし", "ぼかし", "ぼかし"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    ScreenSession program(server.display,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n[Player]\r\n"
        "VisibleLevelMeter=0\r\n",
        TestSupport::sceneHeader(640, 360) + figure);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect pane = TestSupport::settledClientArea(server.display, "オブジェクト設定");
    ASSERT_FALSE(pane.isNull()) << "no settings window";
    const int x = pane.left() + 200, y = pane.top() + 300;
    // The pointer rests outside the pane while it is looked at: no row shows a hover look.
    auto away = [&] { program.input({"mousemove", QString::number(pane.left() - 200), QString::number(y)}); };
    program.input({"mousemove", QString::number(x), QString::number(y)});
    program.input({"click", "5"}, 500);
    away();
    QImage before;
    // Drawn and still: two looks half a second apart agree.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage last = before;
        before = program.shot();
        return !before.isNull() && before == last;
    }, 20000, 500));

    program.input({"mousemove", QString::number(x), QString::number(y)});
    program.input({"mousedown", "3"}, 100);
    for (int dy = 6; dy <= 48; dy += 6)
        program.input({"mousemove", QString::number(x), QString::number(y - dy)}, 60);
    program.input({"mouseup", "3"}, 300);
    away();
    // The rows below the header, left of the scroll bar: what showed 48 pixels lower before.
    auto shiftedBy48 = [&](const QImage& after) {
        long differ = 0, all = 0;
        for (int py = pane.top() + 48 + 4; py < pane.bottom() - 60; ++py)
            for (int px = pane.left() + 4; px < pane.right() - 16 - 4; ++px) {
                const QRgb a = after.pixel(px, py), b = before.pixel(px, py + 48);
                differ += !TestSupport::near(a, qRed(b), qGreen(b), qBlue(b), 8);
                ++all;
            }
        return differ * 100 < all;
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage after = program.shot();
        return !after.isNull() && shiftedBy48(after);
    }, 10000)) << "the list did not follow the drag from the pressed point";
    program.finish();
}

} // namespace
