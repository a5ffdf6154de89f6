/*
 * Keeps a row of tabs for the docked clients that share an area and a non-zero group number, drawn
 * just above the owner's rectangle. The order lives in the clients' own group values: sortTabs
 * reads them, sorts and renumbers, and the drawing and hit testing both work from the list it
 * leaves behind. Mouse moves set the hovered member, which presses, drags and the context menu
 * then act on. Each redraw refreshes the layout and the list first, so a change of group values
 * shows at the next draw.
 */
#include "window/WindowGroupTab.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainThread.h"
#include "resource/ResourceService.h"
#include "resource/TextLayout.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Window::WindowGroupTab {

// Position and width start at zero; updateLayout takes them from the owner's rectangle.
Control::Control(ControlContainer& c, int32_t stripHeight) : WindowControlRenderTarget(c, 0, 0, 0, stripHeight)
{
    acceptsContextMenu = true;
}

void Control::updateLayout()
{
    // Above the client's own rectangle, which already starts below the strip; not clipped.
    const Rect& r = owner()->clientRect;
    fullRect = {r.x, r.y - anchorH, r.width, anchorH};
    visibleRect = fullRect;
}

// Group values decide the order and are written back without gaps: members holding 2, 5 and 5
// become 1, 2 and 3, the stable sort leaving the two equal ones in dockedClients order.
void Control::sortTabs()
{
    members.clear();
    WindowClient* o = owner();
    for (WindowClient* c : o->service->dockedClients)
        if (c->group != 0 && c->area == o->area && !c->isFloating())
            members.push_back(c);
    std::stable_sort(members.begin(), members.end(), [](WindowClient* a, WindowClient* b) { return a->group < b->group; });
    int32_t n = 1;
    for (WindowClient* c : members)
        c->group = n++;
}

// Takes x relative to the strip's left edge. With three members and a width of 300, x = 150 gives
// 450 / 300 = 1, the second tab; x = 300 gives 3 and is clamped to the last index, 2.
WindowClient* Control::memberAt(int32_t x) const
{
    if (members.empty() || fullRect.width <= 0)
        return nullptr;
    // The product is formed in 64 bits, so a large x cannot overflow it.
    const int64_t n = static_cast<int64_t>(members.size());
    const int64_t i = std::clamp<int64_t>(n * x / fullRect.width, 0, n - 1);
    return members[static_cast<size_t>(i)];
}

void Control::onMouseMove(int32_t x, int32_t)
{
    WindowClient* m = memberAt(x);
    if (m != hovered) {
        hovered = m;
        draw();
    }
}

void Control::onMouseLeave()
{
    hovered = nullptr;
    draw();
}

void Control::onLButtonDown(int32_t x, int32_t)
{
    // With no hovered member, as after onMouseLeave, the member is found from the last mouse
    // position: the low 32 bits hold its x, and subtracting fullRect.x makes it relative to the
    // strip.
    if (!hovered && mouseService)
        hovered = memberAt(static_cast<int32_t>(mouseService->lastMovePoint & 0xFFFFFFFF) - fullRect.x);
    (void)x;
    if (!hovered)
        return;
    if (hovered != owner()) {
        // Showing the member hides the owner, which deletes this strip: after this event.
        WindowService* service = owner()->service;
        // The posted call carries the title, not the member or this strip, and looks the client up
        // when it runs; a member gone by then is simply not found.
        const std::u16string title = hovered->title();
        Platform::postToMainThread([service, title] {
            if (WindowService::get() != service)
                return;
            if (WindowClient* c = service->findClient(title))
                service->showClient(c);
        });
        return;
    }
    if (mouseService)
        mouseService->beginDrag(0, 0, Platform::CursorShape::LimitVertical);
    draw();
}

void Control::onMouseDrag(int32_t dx, int32_t)
{
    // dx is read as a position along the strip, not as a distance moved.
    WindowClient* target = memberAt(dx);
    if (hovered && target && target != hovered) {
        // Swapping the two numbers and sorting again moves the dragged tab into the target's
        // place. The hovered pointer stays on the dragged member, so further moves over its new
        // place find target equal to hovered and change nothing.
        std::swap(hovered->group, target->group);
        sortTabs();
        draw();
    }
}

void Control::onRelease()
{
    if (mouseService && mouseService->pressedObject) {
        WindowMouse* p = mouseService->pressedObject;
        p->pressed = false;
        // The flag is cleared before the call, so onDragCancel already sees the drag as ended.
        if (mouseService->dragArmed) {
            mouseService->dragArmed = false;
            p->onDragCancel();
        }
    }
    if (mouseService)
        mouseService->currentCursor = mouseService->defaultCursor;
    draw();
}

void Control::onContextMenu(int32_t x, int32_t)
{
    if (!hovered && mouseService)
        hovered = memberAt(static_cast<int32_t>(mouseService->lastMovePoint & 0xFFFFFFFF) - fullRect.x);
    (void)x;
    if (!hovered)
        return;
    std::vector<MenuEntry> menu;
    // The area and dock entries come from the tab under the mouse, the move entries from the
    // strip's owner.
    hovered->addAreaMenu(menu);
    owner()->addMoveMenu(menu);
    hovered->addDockMenu(menu);
    int sx = 0, sy = 0;
    Platform::cursorPosition(sx, sy);
    Platform::runPopupMenu(menu, sx, sy);
}

void Control::draw()
{
    updateLayout();
    if (!visible || fullRect.width <= 0 || fullRect.height <= 0)
        return;
    DrawScope scope(*this, fullRect.x, fullRect.y, fullRect.x + fullRect.width, fullRect.y + fullRect.height, true);
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, brush(StyleBrushTable::kGrouping));
    sortTabs();
    const bool dragging = mouseService && mouseService->pressedObject == this && mouseService->dragArmed;
    const int64_t n = static_cast<int64_t>(members.size());
    auto* resources = Resource::ResourceService::get();
    for (int64_t l = 0; l < n; ++l) {
        WindowClient* m = members[static_cast<size_t>(l)];
        // Both edges come from the same formula, so neighbours meet without a gap and the last tab
        // takes the rounding: a width of 100 with three tabs gives 0-33, 33-66 and 66-100.
        const int32_t x0 = static_cast<int32_t>(l * w / n), x1 = static_cast<int32_t>((l + 1) * w / n);
        DrawScope tab(*this, x0, 0, x1, h, false);
        const int32_t tw = x1 - x0;
        if (!m->isHidden())
            fillRectangle(0, 0, tw, h, brush(StyleBrushTable::kGroupingSelect));
        else if (m == hovered)
            fillRectangle(0, 0, tw, h, brush(StyleBrushTable::kGroupingHover));
        if (resources && target()) {
            Resource::TextLayout text(resources->font(Resource::ResourceService::kFontControl), m->getTabTitle());
            const Resource::TextMetrics metrics = text.getMetrics();
            int32_t tx = (tw - static_cast<int32_t>(std::ceil(metrics.width))) / 2;
            // Text that nearly fills the tab, or is wider than it, starts 2 pixels in instead of
            // at a negative offset.
            if (tx < 3)
                tx = 2;
            const int32_t ty = (h - static_cast<int32_t>(std::ceil(metrics.height))) / 2;
            text.draw(*target(), static_cast<float>(originX + tx), static_cast<float>(originY + ty),
                brush(m->isHidden() ? StyleBrushTable::kTextDisable : StyleBrushTable::kText));
        }
        if (dragging && m == hovered)
            drawRectangle(0, 0, tw, h, brush(StyleBrushTable::kBorderFocus), 2);
        else
            drawRectangle(0, 0, tw, h, brush(StyleBrushTable::kWindowBorder), 1);
    }
}

} // namespace Window::WindowGroupTab
