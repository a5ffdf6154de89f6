// Keys and drags on the panes as a user gives them on an X server (Xvfb, managed by openbox):
// Tab right after start-up walks the objects under the current frame, and a right-button
// drag in the object settings pans the list from where it was grasped. What the panes show
// is read back from screenshots. Skipped where the X tools are missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <string>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/SettledArea.h"

namespace {

using TestSupport::ScreenSession;

// The dashed frame of the focused object in the timeline (style colour FocusFrame, orange).
bool focusOrange(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 130 && qGreen(c) < 215 && qBlue(c) < 110;
}

// The mean height of the focus frame's pixels in the lower half of the main window (where
// the timeline is docked), or -1 when it is not drawn.
int focusFrameY(const QImage& screen, const QRect& main)
{
    long sum = 0, count = 0;
    for (int y = main.center().y(); y < main.bottom(); ++y)
        for (int x = main.left(); x < main.right(); ++x)
            if (focusOrange(screen.pixel(x, y))) {
                sum += y;
                ++count;
            }
    return count < 20 ? -1 : int(sum / count);
}

class PaneKeysScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }
    TestSupport::XServer server;
};

// Two objects under frame 0, the one on layer 0 focused. The first key after start-up, before
// any click, is Tab: the focus goes to the object on layer 1 (the frame moves one layer down).
TEST_F(PaneKeysScreen, TabRightAfterStartFocusesTheNextObjectUnderTheFrame)
{
    std::string first = TestSupport::object(0, 0, 0, 99, {"図形", "標準描画"});
    first.insert(first.find("[0.0]"), "focus=1\n");
    const std::string project
        = TestSupport::sceneHeader(640, 360) + first + TestSupport::object(1, 1, 0, 99, {"図形", "標準描画"});
    ScreenSession program(server.display, "[Player]\r\nVisibleLevelMeter=0\r\n", project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect main = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(main.isNull());
    int before = -1;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && (before = focusFrameY(s, main)) >= 0;
    })) << "no focused object in the timeline";
    program.input({"key", "Tab"});
    int after = before;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && (after = focusFrameY(s, main)) > before + 10;
    }, TestSupport::kScreenWaitMs)) << "Tab did not move the focus to the next layer: " << before << " -> " << after;
    const std::string resumed = program.finish();
    EXPECT_NE(resumed.find("[1]\r\nlayer=1\r\nfocus=1\r\n"), std::string::npos) << resumed;
}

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
    }, TestSupport::kScreenWaitMs, 500));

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
    }, TestSupport::kScreenWaitMs)) << "the list did not follow the drag from the pressed point";
    program.finish();
}

} // namespace
