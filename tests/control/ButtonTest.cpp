// Buttons through the window layer: the action runs on the press, disabled buttons swallow
// it, check buttons flip before their change function, repeat buttons keep running while
// held, and the caption lands where its alignment says.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/ButtonControl.h"
#include "control/CheckButtonControl.h"
#include "control/IconShapes.h"
#include "control/TextButtonControl.h"

using namespace ControlTest;
using Window::StyleBrushTable;

using ButtonTest = ControlFixture;

TEST_F(ButtonTest, TheActionRunsOnThePressAndADisabledButtonSwallowsIt)
{
    Control::TextButtonControl button(controls(), 10, 10, 80, 24);
    button.caption = u"OK";
    int runs = 0;
    button.action = [&](Control::ButtonControl&) { ++runs; };
    press(20, 20);
    EXPECT_EQ(runs, 1);
    // Pressed look while held.
    EXPECT_TRUE(WindowTest::sameColor(pixel(12, 12), style(StyleBrushTable::kButtonBodyPress)));
    release(20, 20);
    EXPECT_EQ(runs, 1);

    button.enabled = false;
    pane->draw();
    click(20, 20);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(WindowTest::sameColor(pixel(12, 12), style(StyleBrushTable::kButtonBodyDisable)));
}

TEST_F(ButtonTest, ACheckButtonFlipsBeforeItsChangeFunctionRuns)
{
    Control::CheckButtonControl check(controls(), 10, 10, 24, 24);
    std::vector<bool> seen;
    check.setOnChange([&](Control::ButtonControl& b) { seen.push_back(static_cast<Control::CheckButtonControl&>(b).checked); });
    click(20, 20);
    click(20, 20);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ButtonTest, ARepeatButtonRunsWhileHeldAndStopsAtTheRelease)
{
    Control::RepeatClickButtonControl button(controls(), 10, 10, 20, 20);
    button.glyph = &Control::IconShapes::kPlus;
    std::vector<std::string> log;
    button.onPress = [&](Control::ButtonControl&) { log.push_back("press"); };
    button.action = [&](Control::ButtonControl&) { log.push_back("action"); };
    button.onReleased = [&](Control::ButtonControl&) { log.push_back("release"); };
    press(15, 15);
    // The repetition goes on while the press is held, even off the button.
    move(300, 300);
    button.repeat();
    button.repeat();
    release(300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"press", "action", "action", "action", "release"}));
}

TEST_F(ButtonTest, AnUnselectedGlyphWithoutBrushesDrawsNoBackgroundOnlyTheGlyphInTheStateColour)
{
    Control::IconButtonControl button(controls(), 10, 10, 40, 40);
    button.glyph = &Control::IconShapes::kDownArrow;
    pane->draw();
    // Outside the triangle the pane shows through; inside, the plain body colour.
    EXPECT_TRUE(WindowTest::sameColor(pixel(12, 12), WindowTest::paneColor(1)));
    EXPECT_TRUE(WindowTest::sameColor(pixel(30, 25), style(StyleBrushTable::kButtonBody)));
}

TEST_F(ButtonTest, CaptionPlacesFollowTheAlignment)
{
    struct Case {
        int32_t align, width, textWidth, textHeight, x, y;
    };
    // Button 24 high. Left with the drop-down mark: x = H / 6; narrower than the caption:
    // the minimum of 3 still holds; other alignments: the top left, raised to 3.
    const Case cases[] = {
        {0, 100, 40, 16, 30, 4},
        {1, 100, 40, 18, 3, 3},
        {1, 20, 60, 12, 3, 6},
        {2, 100, 200, 16, 3, 4},
        {7, 100, 40, 16, 3, 3},
    };
    Control::TextButtonControl button(controls(), 0, 0, 100, 24);
    for (const Case& c : cases) {
        button.align = c.align;
        button.setAnchors(0, 0, c.width, 24);
        button.updateLayout();
        int32_t x = 0, y = 0;
        button.captionPosition(c.textWidth, c.textHeight, x, y);
        EXPECT_EQ(x, c.x) << "align " << c.align << " width " << c.width;
        EXPECT_EQ(y, c.y) << "align " << c.align << " width " << c.width;
    }
}
