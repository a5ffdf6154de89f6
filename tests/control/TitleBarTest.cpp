// The pane title bar: where its buttons go, the click and the hover look, and the close
// cross.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/IconShapes.h"
#include "control/WindowTitleControl.h"

using namespace ControlTest;
using Window::StyleBrushTable;

using TitleBarTest = ControlFixture;

TEST_F(TitleBarTest, ButtonsGrowLeftwardsFromTheRightEdge)
{
    Control::WindowTitleControl bar(controls(), 24, u"タイトル", nullptr);
    for (int i = 0; i < 3; ++i)
        bar.addIconButton(&Control::IconShapes::kPlus);
    const Window::Rect& area = bar.buttonArea().fullRect;
    EXPECT_EQ(bar.fullRect.x + bar.fullRect.width - area.x, 72);
    const auto& third = bar.buttons()[2]->fullRect;
    EXPECT_EQ(third.x - area.x, 48);
    EXPECT_EQ(third.width, 20);
    // The newest is the rightmost.
    EXPECT_GT(third.x, bar.buttons()[0]->fullRect.x);
    EXPECT_EQ(bar.label().text, u"タイトル");
}

TEST_F(TitleBarTest, APressOnADockedTitleCallsTheClickFunctionAndOnlyThenHoverShows)
{
    Control::WindowTitleControl bar(controls(), 24, u"タイトル", nullptr);
    pane->draw();
    move(200, 10);
    // No click function: no hover look.
    EXPECT_TRUE(WindowTest::sameColor(pixel(200, 10), style(StyleBrushTable::kGrouping)));
    int clicks = 0;
    bar.onClick = [&](Control::WindowTitleControl&) { ++clicks; };
    move(210, 10);
    move(0, 100);
    move(200, 10);
    EXPECT_TRUE(WindowTest::sameColor(pixel(200, 10), style(StyleBrushTable::kGroupingSelect)));
    // A docked pane's title is clicked by the press itself; the release adds nothing.
    press(200, 10);
    EXPECT_EQ(clicks, 1);
    release(200, 10);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBarTest, TheCloseCrossHidesThePaneOnce)
{
    Control::WindowTitleControl bar(controls(), 24, u"タイトル", nullptr);
    auto& cross = bar.addCloseButton(*pane);
    const Window::Rect r = cross.fullRect;
    click(r.x - left() + 5, r.y - top() + 5);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(pane->visibilityChanges, 1);
    // Already hidden: nothing more happens.
    cross.action(cross);
    EXPECT_EQ(pane->visibilityChanges, 1);
}
