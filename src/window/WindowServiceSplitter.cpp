// The splitters: the gaps between docked panes. A splitter is found from the two panes
// nearest the point, extended along its line to every pane that shares it, and dragged
// with a minimum pane size; between two panes of one area it can pass the neighbour,
// which moves the pane one place in its area.
#include <algorithm>
#include <cmath>

#include "platform/ui/TopWindow.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Window {
namespace {

// Edges are stored as float and compared as double, so lines are matched with a margin. On a
// 2000-pixel layout it amounts to a fifth of a pixel.
constexpr double kTolerance = 1e-4;
// In pixels; moveSplitter divides it by the layout length, so on 1200 pixels it becomes 0.02.
constexpr int32_t kMinimumSize = 24;

// The numbering puts opposite edges two apart, so (index + 2) % 4 turns one into the other. The
// result is a reference because moveSplitter writes edges through it.
float& edgeOf(WindowClient* c, int index)
{
    switch (index) {
    case 0: return c->left;
    case 1: return c->top;
    case 2: return c->right;
    default: return c->bottom;
    }
}

bool same(double a, double b) { return std::abs(a - b) <= kTolerance; }

} // namespace

Rect WindowService::pixelRect(const WindowClient* c) const
{
    if (c->isFloating())
        return {0, 0, c->floating()->topWindow()->clientWidth(), c->floating()->topWindow()->clientHeight()};
    return c->dockedPixelRect();
}

// Every call discards the previous splitter, and split stays empty when none is found. On success
// it holds just the two panes beside the point; collectSplitLine must still add the rest of the
// line and the edges.
bool WindowService::findSplitter(int32_t px, int32_t py)
{
    split.clear();
    splitEdges.clear();
    std::vector<std::pair<int64_t, WindowClient*>> distances;
    for (WindowClient* c : dockedClients) {
        int64_t d = WindowClient::kHiddenPosition;
        if (!c->isHidden()) {
            const Rect r = pixelRect(c);
            const int64_t l = r.x, t = r.y, rr = static_cast<int64_t>(r.x) + r.width,
                          b = static_cast<int64_t>(r.y) + r.height;
            // The largest of the four overshoots is the distance outside the rectangle, and is
            // negative inside it. Between panes ending at 100 and starting at 105, a point at 102
            // is 2 from one and 3 from the other, so both pass a separator of 5.
            d = std::max(std::max(l - px, px - rr), std::max(t - py, py - b));
        }
        distances.emplace_back(d, c);
    }
    std::stable_sort(distances.begin(), distances.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (distances.size() < 2 || distances[0].first > separatorSize || distances[1].first > separatorSize)
        return false;
    return pairSplitter(distances[0].second, distances[1].second);
}

// Compares layout fractions, not pixels, and stores the pair with the pane before the line first,
// whichever order they came in. Panes at 0 to 0.4 and 0.4 to 1 give a vertical line at 0.4.
bool WindowService::pairSplitter(WindowClient* a, WindowClient* b)
{
    auto take = [this](WindowClient* before, WindowClient* after, bool horizontal, double position) {
        split = {before, after};
        splitIsHorizontal = horizontal;
        splitPosition = position;
        return true;
    };
    if (same(a->right, b->left))
        return take(a, b, false, a->right);
    if (same(a->bottom, b->top))
        return take(a, b, true, a->bottom);
    if (same(b->right, a->left))
        return take(b, a, false, b->right);
    if (same(b->bottom, a->top))
        return take(b, a, true, b->bottom);
    return false;
}

// Finds the pane that continues from past the given end on the same side of the line. Panes
// already in split are skipped, so a walk cannot return to them.
WindowClient* WindowService::findNextOnLine(WindowClient* from, bool beforeLine, int end) const
{
    // Before a vertical line the right edge lies on it, after it the left edge.
    const int onLine = splitIsHorizontal ? (beforeLine ? 3 : 1) : (beforeLine ? 2 : 0);
    // The edge of the next pane that faces the pane it continues.
    const int facing = (end + 2) % 4;
    for (WindowClient* c : dockedClients) {
        if (c == from || std::find(split.begin(), split.end(), c) != split.end())
            continue;
        if (same(edgeOf(c, onLine), splitPosition) && same(edgeOf(c, facing), edgeOf(from, end)))
            return c;
    }
    return nullptr;
}

// Walks from the first pair towards one end of the line, extending whichever side falls short
// until both stop level. If the left pane reaches down to 1 and the right one to 0.5, the right
// side needs a pane starting at 0.5; without one the line cannot move as a whole and the result is
// false.
bool WindowService::closeEnd(int end)
{
    WindowClient* q = split[0];
    WindowClient* p = split[1];
    const bool startEnd = end == 0 || end == 1;
    for (size_t guard = 0; guard <= dockedClients.size() * 2; ++guard) {
        const double d = edgeOf(q, end), e = edgeOf(p, end);
        if (same(d, e)) {
            WindowClient* nq = findNextOnLine(q, true, end);
            WindowClient* np = findNextOnLine(p, false, end);
            // Level ends finish the walk unless one side goes on within its own area. Panes of one
            // area share their edge across the strip, so a line along that edge has to move all of
            // them.
            if (!nq || !np || (nq->area != q->area && np->area != p->area))
                return true;
        }
        const bool extendAfter = (d > e) != startEnd;
        WindowClient*& side = extendAfter ? p : q;
        WindowClient* next = findNextOnLine(side, !extendAfter, end);
        if (!next)
            return false;
        split.push_back(next);
        side = next;
    }
    return false;
}

bool WindowService::collectSplitLine()
{
    if (split.size() < 2)
        return false;
    const bool ok = splitIsHorizontal ? closeEnd(0) && closeEnd(2) : closeEnd(1) && closeEnd(3);
    if (!ok) {
        split.clear();
        splitEdges.clear();
        return false;
    }
    // Panes before the line move their right (bottom) edge, panes after it their left (top).
    splitEdges.clear();
    for (WindowClient* c : split) {
        // A pane thinner than the tolerance has both edges on the line; split[1] is known to lie
        // after it and is therefore excluded.
        const bool before = same(edgeOf(c, splitIsHorizontal ? 3 : 2), splitPosition) && c != split[1];
        const int moving = splitIsHorizontal ? (before ? 3 : 1) : (before ? 2 : 0);
        splitEdges.emplace_back(moving, (moving + 2) % 4);
    }
    return true;
}

// The offset counts from splitPosition, which a move does not advance, so dx and dy are totals
// since the line was last found.
void WindowService::moveSplitter(int32_t dx, int32_t dy)
{
    // After a mere hover, split has two panes but splitEdges is empty, and nothing may move.
    if (split.size() < 2 || splitEdges.size() != split.size())
        return;
    const double length = splitIsHorizontal ? layoutHeight : layoutWidth;
    if (length <= 0)
        return;
    const double delta = (splitIsHorizontal ? dy : dx) / length;
    const double m = kMinimumSize / length;
    const bool backward = delta < 0;
    double d = splitPosition + delta;
    const Platform::CursorShape resizeCursor = splitIsHorizontal ? Platform::CursorShape::SizeNS : Platform::CursorShape::SizeWE;
    if (split.size() == 2 && split[0]->area == split[1]->area) {
        const double f = backward ? edgeOf(split[0], splitEdges[0].second) : edgeOf(split[1], splitEdges[1].second);
        const bool allowed = backward ? d >= f + m : d <= f - m;
        const bool passes = backward ? d < f : d > f;
        // Within one area the line stops short of the minimum instead of being clamped to it. With
        // the neighbour's far edge at 0.3 and m at 0.02, a backward drag to 0.31 only changes the
        // cursor, and one to 0.29 swaps the panes.
        if (!allowed) {
            if (mouseService)
                mouseService->currentCursor = splitIsHorizontal ? Platform::CursorShape::LimitHorizontal : Platform::CursorShape::LimitVertical;
            if (passes)
                swapAcrossSplitter(backward);
            return;
        }
        if (mouseService)
            mouseService->currentCursor = resizeCursor;
    }
    // Only panes on the side being squeezed limit the move. If one starts at 0.3 and m is 0.02, a
    // backward drag to 0.1 ends at 0.32.
    for (size_t i = 0; i < split.size(); ++i) {
        const double opposite = edgeOf(split[i], splitEdges[i].second);
        if (backward && opposite < splitPosition)
            d = std::max(d, opposite + m);
        if (!backward && opposite > splitPosition)
            d = std::min(d, opposite - m);
    }
    double g = d - splitPosition;
    // A pane already below the minimum can push the limit past the starting point; the line then
    // stays put instead of jumping against the drag.
    if ((backward && g > 0) || (!backward && g < 0))
        g = 0;
    if (g == 0)
        return;
    for (size_t i = 0; i < split.size(); ++i)
        edgeOf(split[i], splitEdges[i].first) = static_cast<float>(splitPosition + g);
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    layoutClients();
}

void WindowService::swapAcrossSplitter(bool backward)
{
    WindowClient* second = split[1];
    const std::vector<WindowClient*> sorted = sortedClientsInArea(second->area);
    const auto it = std::find(sorted.begin(), sorted.end(), second);
    if (it == sorted.end())
        return;
    const size_t i = static_cast<size_t>(it - sorted.begin());
    if (!backward && i + 1 >= sorted.size())
        return;
    // Puts the dragged edges back on the line's starting position, so the swap works without the
    // partial move.
    for (size_t k = 0; k < split.size(); ++k)
        edgeOf(split[k], splitEdges[k].first) = static_cast<float>(splitPosition);
    WindowClient* first = backward ? split[0] : sorted[i + 1];
    first->swapFractions(*second);
    const Rect r0 = pixelRect(first), r1 = pixelRect(second);
    int32_t px = 0, py = 0;
    // Both directions aim at the line just before second in its new place, so the same pane's
    // leading edge stays under the drag.
    if (!splitIsHorizontal) {
        px = backward ? r1.x : r0.x + r0.width;
        py = backward ? r1.y + r1.height / 2 : r0.y + r0.height / 2;
    } else {
        px = backward ? r1.x + r1.width / 2 : r0.x + r0.width / 2;
        py = backward ? r1.y : r0.y + r0.height;
    }
    // The drag goes on only if the new line again separates exactly two panes of one area.
    // Otherwise the set is emptied and the drag is cancelled below.
    if (!findSplitter(px, py) || !collectSplitLine() || split.size() != 2 || split[0]->area != split[1]->area) {
        split.clear();
        splitEdges.clear();
    }
    if (split.empty()) {
        pressed = false;
        if (mouseService) {
            if (mouseService->dragArmed) {
                mouseService->dragArmed = false;
                onDragCancel();
            }
            mouseService->currentCursor = mouseService->defaultCursor;
        }
    } else if (mouseService) {
        // findSplitter has just renewed splitPosition, so the drag origin must move to the same
        // line for later offsets to count from it.
        mouseService->dragOriginX = px + clientArea.x;
        mouseService->dragOriginY = py + clientArea.y;
    }
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    layoutClients();
}

void WindowService::onMouseMove(int32_t px, int32_t py)
{
    if (findSplitter(px, py) && mouseService)
        mouseService->currentCursor = splitIsHorizontal ? Platform::CursorShape::SizeNS : Platform::CursorShape::SizeWE;
}

void WindowService::onLButtonDown(int32_t px, int32_t py)
{
    if (!findSplitter(px, py) || !collectSplitLine())
        return;
    if (mouseService)
        mouseService->beginDrag(px, py, splitIsHorizontal ? Platform::CursorShape::SizeNS : Platform::CursorShape::SizeWE);
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    drawSeparators();
}

void WindowService::onMouseDrag(int32_t dx, int32_t dy)
{
    if (!split.empty())
        moveSplitter(dx, dy);
}

void WindowService::onRelease()
{
    if (split.empty())
        return;
    // Cleared before the redraw so that drawSeparators gives the panes their normal borders again.
    split.clear();
    splitEdges.clear();
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    drawSeparators();
}

} // namespace Window
