// The smaller members of the widget set: the glyph part of a caption button, the wheel
// button, the clear mark and the editor's bar.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/EditScrollBarControl.h"
#include "control/HeaderControls.h"
#include "control/IconShapes.h"
#include "control/TextButtonControl.h"
#include "control/TextIconButtonControl.h"

using namespace ControlTest;

namespace {

using MoreControlsTest = ControlFixture;

} // namespace

// Covers the two targets inside one button. The caption part and the glyph part each run their own
// function, and neither click may run both.
TEST_F(MoreControlsTest, TheGlyphPartOfACaptionButtonHasItsOwnAction)
{
    Control::TextIconButtonControl button(controls(), 10, 10, 120, 24);
    button.caption = u"ファイル";
    button.glyph = &Control::IconShapes::kCross;
    std::vector<std::string> log;
    button.action = [&](Control::ButtonControl&) { log.push_back("button"); };
    button.glyphAction = [&](Control::ButtonControl&) { log.push_back("glyph"); };
    pane->draw();
    // The button spans x 10 to 130, so 120 falls on the glyph near its right end and 30 on the
    // caption. The exact log shows that each click ran one action.
    click(120, 20);
    click(30, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"glyph", "button"}));
}

TEST_F(MoreControlsTest, AWheelButtonTakesTheWheelOnlyWhileHoveredAndAllowed)
{
    Control::TextButtonWheelControl button(controls(), 10, 10, 100, 24);
    std::vector<int> turns;
    bool allowed = true;
    button.onWheel = [&](Control::TextButtonWheelControl&, int16_t d) { turns.push_back(d); };
    button.wheelFilter = [&](Control::TextButtonWheelControl&) { return allowed; };
    // No move has come yet, so the button is not hovered and this turn must be lost. Of the three
    // turns only the second is counted, because the third meets a filter that says no.
    wheel(20, 20, -120);
    move(20, 20);
    wheel(20, 20, -120);
    allowed = false;
    wheel(20, 20, 120);
    EXPECT_EQ(turns, (std::vector<int>{-120}));
}

TEST_F(MoreControlsTest, TheClearMarkShowsWhenAllowedAndClearsOnce)
{
    Control::TextClearButtonControl field(controls(), 10, 10, 200, 24);
    field.text = u"/path/to/file.png";
    int clears = 0;
    bool allowed = false;
    field.onClear = [&](Control::TextClearButtonControl&) { ++clears; };
    field.clearFilter = [&](Control::TextClearButtonControl&) { return allowed; };
    move(50, 20);
    EXPECT_FALSE(field.markShown);
    // The pointer leaves the field, which ends at x 210 and y 34, before the permission changes.
    // The next move is therefore a fresh entry and not a move within the field.
    move(300, 300);
    allowed = true;
    move(50, 20);
    EXPECT_TRUE(field.markShown);
    // x 200 is within the last 10 units of the field, where the mark sits. At x 50 the mark is
    // shown but not hovered.
    move(200, 20);
    EXPECT_TRUE(field.markHovered);
    click(200, 20);
    // The first click has already taken the mark away, so the second one at the same spot finds
    // nothing to press and the count stays at 1.
    click(200, 20);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(field.markShown);
}

TEST_F(MoreControlsTest, TheEditorsBarFollowsItsScrollAndScrollsIt)
{
    Control::EditControl editor(controls(), 10, 10, 200, 60);
    Control::EditScrollBarControl bar(controls(), 210, 10, 16, 60, editor);
    std::u16string text;
    // Forty lines cannot fit in a height of 60, which gives the bar a range above zero.
    for (int i = 0; i < 40; ++i)
        text += u"line\n";
    editor.setText(text);
    EXPECT_GT(bar.totalMax, 0);
    EXPECT_EQ(bar.first, 0);
    bar.setPosition(30);
    // Compared with the bar's own position and not with 30, so the test holds even if the bar
    // limits the position it is given.
    EXPECT_EQ(editor.scrollY, bar.first);
    EXPECT_GT(editor.scrollY, 0);
    // The wheel over a focused editor goes to its bar.
    click(50, 30);
    // Read after the click, so that any scrolling the click causes is not counted as the wheel's
    // work.
    const int32_t before = editor.scrollY;
    wheel(50, 30, -120);
    EXPECT_GT(editor.scrollY, before);
}
