/*
 * Stacks item controls from top to bottom and scrolls them by wheel, right-button drag or a bar
 * that appears when they don't fit. Layout yields the total height, setScroll() limits the offset
 * by it and shows or hides the bar, and a container layout then moves the controls. Items and bar
 * live in separate containers, so scrolling leaves the bar in place.
 */
#include "control/ListItemControl.h"

#include <algorithm>

#include "control/ControlDraw.h"
#include "system/StyleMetrics.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

ListItemControl::ListItemControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h),
      items_(std::make_unique<Window::ControlContainer>(parent.owner, &fullRect, depth)),
      barContainer(std::make_unique<Window::ControlContainer>(parent.owner, &fullRect, depth))
{
    acceptsRightButton = true;
    acceptsWheelEvents = true;
    items_->clipRect = &visibleRect;
    barContainer->clipRect = &visibleRect;
    items_->holder = barContainer->holder = this;
    bar = std::make_unique<ScrollBarControl>(*barContainer, -Setting::scrollBarSize, 0, Setting::scrollBarSize, 0);
    bar->visible = false;
    bar->onPosition = [this](ScrollBarControl&, int32_t first, int32_t) {
        setScroll(first);
        items_->updateLayout();
        draw();
    };
    resize();
}

ListItemControl::~ListItemControl()
{
    // Items and bar go while the containers they were built in still exist.
    items.clear();
    bar.reset();
}

// Stacks the new item at once, but the scroll range and the bar follow only at the next
// setScroll(), which resize() runs.
ListItemBase& ListItemControl::addItem(std::unique_ptr<ListItemBase> item)
{
    item->list = this;
    items.push_back(std::move(item));
    layoutItems();
    return *items.back();
}

void ListItemControl::layoutItems()
{
    int32_t top = 0;
    const int32_t width = barShown ? -Setting::scrollBarSize : 0;
    for (auto& item : items) {
        if (!item->control)
            continue;
        // Each item keeps its own height: 20 and 30 give tops of 0 and 20 and a total of 50. Items
        // without a control take no space.
        const int32_t h = item->control->anchorH;
        item->control->setAnchors(0, top, width, h);
        top += h;
    }
    totalHeight = top;
}

void ListItemControl::setScroll(int32_t offset)
{
    const int32_t visibleHeight = fullRect.height;
    // With a total of 500 and 200 visible, an offset of 400 becomes 300; content that fits stays
    // at 0.
    scroll = std::clamp(offset, 0, std::max(totalHeight - visibleHeight, 0));
    bar->setTotal(std::min(totalHeight, 0), std::max(totalHeight, 0));
    bar->setRange(scroll, scroll + visibleHeight);
    items_->scrollY = scroll;
    // Only a change of the bar's state lays the items out again, since their width depends on it.
    if (visibleHeight < totalHeight && !barShown) {
        barShown = true;
        bar->visible = true;
        // Twice the average item height: ten items totalling 500 give a step of 100.
        bar->step = items.empty() ? 1 : 2 * totalHeight / static_cast<int32_t>(items.size());
        layoutItems();
    } else if (visibleHeight >= totalHeight && barShown) {
        barShown = false;
        bar->visible = false;
        layoutItems();
    }
}

int32_t ListItemControl::indexOf(const ListItemBase* item) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return static_cast<int32_t>(i);
    return -1;
}

// Trades the two order numbers and sorts by them, so the items change places only if both allow
// it.
void ListItemControl::swapItems(ListItemBase& item, ListItemBase& other)
{
    if (!item.canSwap() || !other.canSwap())
        return;
    const int32_t old = item.getOrder();
    item.setOrder(other.getOrder());
    other.setOrder(old);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->getOrder() < b->getOrder(); });
    layoutItems();
    resize();
    draw();
}

void ListItemControl::resize()
{
    layoutItems();
    setScroll(scroll);
    items_->updateLayout();
    barContainer->updateLayout();
}

void ListItemControl::onRButtonDown(int32_t x, int32_t y)
{
    mouseService->beginDrag(x, y, Platform::CursorShape::SizeAll);
    panStart = scroll;
}

void ListItemControl::onMouseDrag(int32_t, int32_t dy)
{
    // panStart stays fixed during the drag, so the content follows the pointer: from 100, a dy of
    // 30 gives 70.
    setScroll(panStart - dy);
    items_->updateLayout();
    draw();
}

void ListItemControl::onMouseWheel(int32_t x, int32_t y, int16_t delta)
{
    // The point is moved from the list's coordinates to the bar's, as both rectangles share one
    // origin.
    if (barShown)
        bar->onMouseWheel(x + fullRect.x - bar->fullRect.x, y + fullRect.y - bar->fullRect.y, delta);
}

void ListItemControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    // Only the strip below the last item needs the background.
    if (totalHeight < fullRect.height)
        fillRectangle(0, totalHeight, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBackground));
    for (auto& item : items)
        if (item->control)
            item->control->draw();
    if (barShown)
        bar->draw();
}

} // namespace Control
