// The footer texts and the title through the real start-up with q.tvp2.
#include <gtest/gtest.h>

#include "component/PanesFixture.h"
#include "component/StatusComponent.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/MainFooter.h"

namespace {

using Component::StatusComponent;

Component::StatusComponent& status() { return *System::Singleton<StatusComponent>::get(); }

class StatusProgram : public PanesTest::PanesFixture {};

TEST_F(StatusProgram, OpenAndScrubShowTitleAndFooter)
{
    run([] {
        auto* window = Window::WindowService::get();
        EXPECT_EQ(window->title(), u"q.tvp2");
        EXPECT_EQ(window->footer().statusText(), u"q : Root   640x360  30fps  48khz");
        EXPECT_EQ(window->footer().rightText(), u"00:00:00.33 / 00:00:03.33   11 / 100");

        // Frame 50 set as the timeline sets it.
        Edit::EditService::get()->setCurrentFrame(50);
        EXPECT_EQ(window->footer().rightText(), u"00:00:01.66 / 00:00:03.33   51 / 100");
        // The same frame again draws nothing.
        const int draws = window->footer().drawCount();
        Event::EventService::get()->list<Event::kFrameChanged>().fire(50);
        EXPECT_EQ(window->footer().drawCount(), draws);

        EXPECT_EQ(status().expandStatusVariable(u"Foo"), u"");
        EXPECT_TRUE(logged("[WARN]") && logged("invalid footer text variable. {Foo}"));
    });
}

TEST(StatusText, TimeCodesAndRates)
{
    // The time a frame begins at, to the hundredth it falls in: counted exactly, so frame 29
    // at 25 frames a second (1.16 s, 1.1599... as a double) is not shown a hundredth early.
    struct Case {
        int64_t frame, scale, rate;
        const char16_t* text;
    } cases[] = {{45, 1, 30, u"00:00:01.50"}, {108000, 1, 30, u"01:00:00.00"}, {-15, 1, 60, u"-00:00:00.25"},
        {10, 1, 30, u"00:00:00.33"}, {29, 1, 25, u"00:00:01.16"}, {57, 1, 25, u"00:00:02.28"},
        {30, 1001, 30000, u"00:00:01.00"}, {29, 1001, 30000, u"00:00:00.96"}, {7, 1, 0, u"00:00:00.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(System::formatFrameTimeCode(c.frame, c.scale, c.rate), c.text) << c.frame << "/" << c.rate;
    // Minutes and seconds of a time inside an object, the minutes not carried into hours.
    const Case minutes[] = {{29, 1, 25, u"00:01.16"}, {-15, 1, 60, u"-00:00.25"}, {4000, 1, 30, u"02:13.33"},
        {30 * 3725, 1, 30, u"62:05.00"}, {7, 1, 0, u"00:00.00"}};
    for (const auto& c : minutes)
        EXPECT_EQ(System::formatFrameMinutes(c.frame, c.scale, c.rate), c.text) << c.frame << "/" << c.rate;
    EXPECT_EQ(StatusComponent::numberText(48.0), u"48");
    EXPECT_EQ(StatusComponent::numberText(44.1), u"44.1");
    EXPECT_EQ(StatusComponent::numberText(29.97003), u"29.97003");
}

} // namespace
