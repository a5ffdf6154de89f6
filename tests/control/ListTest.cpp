// The list with its scroll bar, panning and swapping; the layout, rectangle and text
// display controls.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/DisplayControls.h"
#include "control/ListItemControl.h"
#include "system/StyleMetrics.h"

using namespace ControlTest;

namespace {

// An item owns its view and hands the base class a plain pointer to it. The view is built in the
// list's item container, 20 pixels high, so an item must not outlive its list.
struct Row : Control::ListItemBase {
    Row(Control::ListItemControl& list, int32_t order, bool swaps)
        : view(std::make_unique<Control::RectControl>(list.itemContainer(), 0, 0, 0, 20)), order(order), swaps(swaps)
    {
        control = view.get();
    }
    int32_t getOrder() const override { return order; }
    void setOrder(int32_t o) override { order = o; }
    bool canSwap() const override { return swaps; }
    std::unique_ptr<Control::RectControl> view;
    int32_t order;
    bool swaps;
};

} // namespace

using ListTest = ControlFixture;

TEST_F(ListTest, TheScrollBarShowsOnlyWhenTheItemsDoNotFit)
{
    // Five rows of 20 fill the height of 100 exactly, which still counts as fitting. The sixth
    // makes 120 and brings the bar.
    Control::ListItemControl list(controls(), 0, 0, 200, 100);
    for (int i = 0; i < 5; ++i)
        list.addItem(std::make_unique<Row>(list, i, false));
    list.resize();
    EXPECT_FALSE(list.scrollBarShown());
    EXPECT_EQ(list.items[0]->control->fullRect.width, 200);

    list.addItem(std::make_unique<Row>(list, 5, false));
    list.resize();
    EXPECT_TRUE(list.scrollBarShown());
    EXPECT_EQ(list.scrollBar().step, 40);
    // The item width is checked after another resize with the bar already shown, when the rows
    // give up its width.
    list.resize();
    EXPECT_EQ(list.items[0]->control->fullRect.width, 200 - Setting::scrollBarSize);

    // Panning with the right button stops at both ends.
    press(50, 50, Qt::RightButton);
    // The content is 120 high and the list 100, so the scroll range is 0 to 20. Dragging up by 50
    // stops at 20, and dragging far down stops at 0.
    drag(50, 0, Qt::RightButton);
    EXPECT_EQ(list.scroll, 20);
    drag(50, 200, Qt::RightButton);
    EXPECT_EQ(list.scroll, 0);
    release(50, 200, Qt::RightButton);
    EXPECT_EQ(list.items[0]->control->fullRect.y, top());
}

TEST_F(ListTest, SwappingExchangesOrderKeysOnlyWhenBothItemsAgree)
{
    Control::ListItemControl list(controls(), 0, 0, 200, 100);
    auto& a = static_cast<Row&>(list.addItem(std::make_unique<Row>(list, 3, true)));
    auto& b = static_cast<Row&>(list.addItem(std::make_unique<Row>(list, 7, true)));
    auto& c = static_cast<Row&>(list.addItem(std::make_unique<Row>(list, 9, false)));
    // The two keys change places, 3 and 7, and the list is in key order afterwards, so b comes
    // first.
    list.swapItems(a, b);
    EXPECT_EQ(a.order, 7);
    EXPECT_EQ(b.order, 3);
    EXPECT_EQ(list.indexOf(&b), 0);
    EXPECT_EQ(list.indexOf(&a), 1);
    // c refuses to swap, so neither key may change; a half-done swap would leave two items with
    // one key.
    list.swapItems(a, c);
    EXPECT_EQ(a.order, 7);
    EXPECT_EQ(c.order, 9);
}

TEST_F(ListTest, LayoutFractionsAndLabelsThatClicksPassThrough)
{
    Control::LayoutControl area(controls(), 10, 0, 201, 50);
    // Half of 201 is 100.5, cut to 100, so the area starts at 110. Its width is the remaining 101,
    // which keeps the right edge where it was.
    area.leftFraction = 0.5f;
    area.updateLayout();
    EXPECT_EQ(area.fullRect.x, left() + 10 + 100);
    EXPECT_EQ(area.fullRect.width, 101);

    int clicks = 0;
    struct Counting : Control::RectControl {
        using RectControl::RectControl;
        void onLButtonDown(int32_t, int32_t) override { ++*count; }
        int* count = nullptr;
    } target(controls(), 300, 0, 100, 30);
    // The inherited constructor leaves count null, so it must be set before the first click.
    target.count = &clicks;
    // The label covers its parent completely, so the click can reach the target only by passing
    // through it.
    Control::TextControl label(target, 0, 0, 100, 30, u"ラベル", Control::TextControl::kLeft);
    click(320, 10);
    EXPECT_EQ(clicks, 1);
}
