// Scroll bar, track bar and zoom gauge: paging, clamping, the sizes of their parts, and the
// requests their mouse input makes.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/ScrollBarControl.h"
#include "control/TrackBarControl.h"

using namespace ControlTest;

using BarTest = ControlFixture;

namespace {

// A scroll bar whose owner follows every request, as panes do.
struct FollowingBar {
    FollowingBar(Window::ControlContainer& c, int32_t h) : bar(c, 0, 0, 16, h)
    {
        bar.onPosition = [this](Control::ScrollBarControl& b, int32_t first, int32_t) {
            ++calls;
            b.setRange(first, first + b.last - b.first);
        };
    }
    Control::ScrollBarControl bar;
    int calls = 0;
};

} // namespace

TEST_F(BarTest, ScrollBarPagesByTheVisibleSpanAndClampsAtTheEnds)
{
    FollowingBar f(controls(), 200);
    auto& bar = f.bar;
    bar.setTotal(0, 99);
    bar.setRange(0, 9);
    // The track below the thumb pages forward to the old last.
    click(8, 150);
    EXPECT_EQ(bar.first, 9);
    // Above the thumb: back by a page, clamped to 0.
    bar.setRange(9, 18);
    bar.onLButtonDown(8, 5);
    EXPECT_EQ(bar.first, 0);
    // A request past the end keeps the span inside; the same first calls nothing.
    const int before = f.calls;
    bar.setPosition(1000);
    EXPECT_EQ(bar.first, 90);
    bar.setPosition(95);
    EXPECT_EQ(f.calls, before + 1);
    // Wheel towards the user moves down by the step.
    bar.step = 3;
    bar.setRange(10, 19);
    wheel(8, 100, -120);
    EXPECT_EQ(bar.first, 13);
    wheel(8, 100, 120);
    EXPECT_EQ(bar.first, 10);
}

TEST_F(BarTest, ScrollBarPartsAndCentring)
{
    struct Case {
        int32_t width, height, buttons, track;
    };
    for (const Case& c : {Case{16, 20, 7, 6}, Case{3, 5, 0, 5}, Case{16, 200, 16, 168}}) {
        Control::ScrollBarControl bar(controls(), 0, 0, c.width, c.height);
        EXPECT_TRUE(bar.vertical);
        EXPECT_EQ(bar.buttonSize, c.buttons) << c.height;
        EXPECT_EQ(bar.trackLength, c.track) << c.height;
    }
    Control::ScrollBarControl bar(controls(), 0, 0, 16, 200);
    bar.setTotal(0, 99);
    bar.setRange(0, 10);
    bar.centerOn(0.5f);
    EXPECT_EQ(bar.first, 45);
    EXPECT_EQ(bar.last, 55);
}

TEST_F(BarTest, DraggingTheThumbMovesByTheTotalOverTheTrack)
{
    FollowingBar f(controls(), 216); // buttons 16, track 184
    f.bar.setTotal(0, 183);
    f.bar.setRange(0, 9);
    const Window::Rect thumb = *f.bar.thumbObject().rect;
    press(8, thumb.y - top() + 2);
    drag(8, thumb.y - top() + 2 + 46);
    release(8, thumb.y - top() + 48);
    EXPECT_EQ(f.bar.first, 45); // 183 * 46 / 184
}

TEST_F(BarTest, TrackBarPartsRangesAndAClickThatGoesOnAsADrag)
{
    Control::TrackBarControl bar(controls(), 0, 0, 412, 40);
    EXPECT_FLOAT_EQ(bar.margin, 5.0f);
    EXPECT_FLOAT_EQ(bar.k, 6.0f);
    EXPECT_EQ(bar.knobWidth, 12);
    bar.setTotal(-5);
    EXPECT_EQ(bar.minimum, -5);
    EXPECT_EQ(bar.maximum, 0);
    bar.setTotal(100);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 100);

    std::vector<int32_t> requests;
    bar.onPosition = [&](Control::TrackBarControl& b, int32_t p) {
        requests.push_back(p);
        b.setPosition(p);
    };
    // Track 400 wide over 0..100: x = 206 asks for 50; then the knob drags on from there.
    press(206, 20);
    drag(246, 20);
    release(246, 20);
    EXPECT_EQ(requests, (std::vector<int32_t>{50, 60}));
}

TEST_F(BarTest, ZoomGaugeChoosesStepsByPointAndWheel)
{
    Control::ZoomGaugeControl gauge(controls(), 0, 0, 260, 20);
    EXPECT_EQ(gauge.segmentCount, 26);
    EXPECT_EQ(gauge.segmentWidth, 10);
    EXPECT_EQ(gauge.leftOffset, 0);
    std::vector<int32_t> asked;
    gauge.onZoom = [&](Control::ZoomGaugeControl& g, int32_t z) {
        asked.push_back(z);
        g.value = z;
    };
    press(0, 10);
    // Dragging along the gauge sweeps the zoom.
    drag(25, 10);
    release(25, 10);
    EXPECT_EQ(asked, (std::vector<int32_t>{30, 50}));

    struct Case {
        int32_t value, delta;
        std::vector<int32_t> asked;
    };
    for (const Case& c : {Case{100, -120, {75}}, Case{20, -120, {}}, Case{100000, 120, {}}, Case{33, 120, {20}}}) {
        asked.clear();
        gauge.value = c.value;
        gauge.onMouseWheel(0, 0, static_cast<int16_t>(c.delta));
        EXPECT_EQ(asked, c.asked) << c.value;
    }
}
