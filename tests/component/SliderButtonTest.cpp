// A slider button turns a vertical drag from its press into steps, one per two pixels, up
// raising the value, and shows the value beside itself while the press lasts.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "component/SliderButtonControl.h"
#include "control/ControlTestSupport.h"
#include "window/ToolTips.h"

using namespace ControlTest;

namespace {

struct Volume : Component::SliderButtonControl {
    using SliderButtonControl::SliderButtonControl;
    int32_t value() const override { return level; }
    std::u16string valueText() const override { return QString::number(level).toStdU16String() + u"%"; }
    void setValue(int32_t start, int32_t steps) override { level = std::clamp(start + steps, 0, 100); }
    int32_t level = 50;
};

using SliderButtonTest = ControlFixture;

} // namespace

TEST_F(SliderButtonTest, StepsOncePerTwoPixelsUpAndShowsItsValue)
{
    Volume volume(controls(), 10, 100, 20, 20);
    for (auto [dy, expected] : {std::pair{-9, 54}, std::pair{9, 46}}) {
        volume.level = 50;
        press(20, 110);
        // Past the drag threshold first; the offset counts from the press.
        drag(20, 110 + 4 * dy);
        drag(20, 110 + dy);
        EXPECT_EQ(volume.level, expected) << dy;
        EXPECT_EQ(Window::ToolTips::shownText(), QString::number(expected).toStdU16String() + u"%");
        release(20, 110 + dy);
        forgetPress();
        EXPECT_FALSE(Window::ToolTips::isVisible());
    }
}
