/*
 * Turns anchors into pixel rectangles for the controls of a pane and clips them to what is
 * visible. A container holds bare pointers to its controls, including nested ones, and a control
 * adds itself on construction and removes itself on destruction. Each control points at its
 * parent's layout and clip rectangles, so a parent must be laid out before its parts; construction
 * order ensures that.
 */
#include "window/WindowControl.h"

#include <algorithm>

#include "window/RenderTargetWindow.h"
#include "window/WindowMouseService.h"
#include "window/WindowClient.h"

namespace Window {

ControlContainer::ControlContainer(WindowClient* owner, Rect* ownerRect, int32_t depth)
    : owner(owner), depth(depth), clipRect(ownerRect), ownerRect(ownerRect)
{
    layoutRect = *ownerRect;
}

ControlContainer::~ControlContainer()
{
    // Children still here belong to their owners; they must not reach back into us.
    children.clear();
}

void ControlContainer::updateLayout()
{
    // Scrolling moves only the layout rectangle: with x 100 and scrollX 30 the controls are laid
    // out from 70, while the clip rectangle stays put and cuts off what leaves it.
    layoutRect = {ownerRect->x - scrollX, ownerRect->y - scrollY, ownerRect->width, ownerRect->height};
    // A child may add or remove controls while it lays itself out.
    const std::vector<WindowControl*> list = children;
    // A control removed by an earlier one is skipped, not called through a stale pointer.
    // Rectangles are updated before resize(), so that it sees the new size.
    for (WindowControl* c : list) {
        if (std::find(children.begin(), children.end(), c) == children.end())
            continue;
        c->updateLayout();
        c->resize();
    }
}

Platform::TopWindow* ControlContainer::window() const { return owner ? owner->window : nullptr; }

Media::RenderTargetWindow* ControlContainer::renderTarget() const { return owner ? owner->windowTarget() : nullptr; }

WindowControl::WindowControl(ControlContainer& c, int32_t ax, int32_t ay, int32_t aw, int32_t ah)
    : WindowMouse(c.window(), &visibleRect, c.depth + 1), container(c), anchorX(ax), anchorY(ay), anchorW(aw),
      anchorH(ah), clip(c.clipRect), layout(&c.layoutRect), parentControl(c.holder)
{
    container.children.push_back(this);
    WindowControl::updateLayout();
}

// The part joins the same flat list as its parent, but is placed in the parent's full rectangle
// and clipped to its visible one. The parent must outlive it.
WindowControl::WindowControl(WindowControl& parent, int32_t ax, int32_t ay, int32_t aw, int32_t ah)
    : WindowMouse(parent.window, &visibleRect, parent.depth + 1), container(parent.container), anchorX(ax),
      anchorY(ay), anchorW(aw), anchorH(ah), clip(&parent.visibleRect), layout(&parent.fullRect),
      parentControl(&parent)
{
    container.children.push_back(this);
    WindowControl::updateLayout();
}

bool WindowControl::isShowing() const
{
    for (const WindowControl* c = this; c; c = c->parentControl)
        if (!c->visible)
            return false;
    return true;
}

// The container must still exist here, since the control edits its list.
WindowControl::~WindowControl()
{
    auto& list = container.children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void WindowControl::setAnchors(int32_t x, int32_t y, int32_t w, int32_t h)
{
    anchorX = x;
    anchorY = y;
    anchorW = w;
    anchorH = h;
}

// A negative position counts from the parent's far edge, and a size of zero or less sets the far
// side from that edge. In a parent at x 100, 200 wide, x -50 gives 250, and width -10 ends at 290.
void WindowControl::updateLayout()
{
    const Rect& p = *layout;
    const int32_t left = anchorX + (anchorX < 0 ? p.x + p.width : p.x);
    const int32_t top = anchorY + (anchorY < 0 ? p.y + p.height : p.y);
    const int32_t right = std::max(left, anchorW + (anchorW <= 0 ? p.x + p.width : left));
    const int32_t bottom = std::max(top, anchorH + (anchorH <= 0 ? p.y + p.height : top));
    setRect(left, top, right, bottom);
}

// With a clip from 0 to 100, a control from 80 to 150 shows 20 pixels from 80, and one from 120 to
// 150 collapses to width 0 at 100. The inner std::max keeps std::clamp's bounds in order for a
// clip of negative size.
void WindowControl::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fullRect = {left, top, right - left, bottom - top};
    const Rect& k = *clip;
    const int32_t kRight = k.x + k.width, kBottom = k.y + k.height;
    visibleRect.x = left > kRight ? kRight : std::max(left, k.x);
    visibleRect.y = top > kBottom ? kBottom : std::max(top, k.y);
    visibleRect.width = std::clamp(right, k.x, std::max(k.x, kRight)) - visibleRect.x;
    visibleRect.height = std::clamp(bottom, k.y, std::max(k.y, kBottom)) - visibleRect.y;
}

// Only the control now under the mouse asks, so others do not disturb its tracking.
void WindowControl::trackMouseLeave()
{
    if (mouseService && mouseService->hover == this && window)
        window->trackMouse();
}

WindowControlRenderTarget::WindowControlRenderTarget(ControlContainer& c, int32_t ax, int32_t ay, int32_t aw,
    int32_t ah)
    : WindowControl(c, ax, ay, aw, ah), windowTarget(c.renderTarget())
{
    setOwner(windowTarget);
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControl& parent, int32_t ax, int32_t ay, int32_t aw,
    int32_t ah)
    : WindowControl(parent, ax, ay, aw, ah), windowTarget(parent.container.renderTarget())
{
    setOwner(windowTarget);
}

// Needs a container with an owner; without one the stored target is null.
const Platform::Brush& WindowControlRenderTarget::brush(size_t index) { return windowTarget->brushes().get(index); }

const Platform::Canvas& WindowControlRenderTarget::icon(size_t index) { return windowTarget->icons().get(index); }

} // namespace Window
