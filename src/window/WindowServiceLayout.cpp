// The docking layout of the panes: each area is a strip cut from what the earlier areas
// left, sized by its share against all later areas; the panes of an area share it in
// proportion to their sizes.
#include <algorithm>

#include "platform/ui/TopWindow.h"
#include "window/MainFooter.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/WindowGroupTab.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Window {
namespace {

// Panes that fail this test take no share of the main window: clientsInArea and areaBounds pass
// over them, though normalizeLayout still clamps their fractions.
bool docked(const WindowClient* c) { return !c->isHidden() && !c->isFloating(); }

// Areas 0 and 1 split along the vertical axis, the others along the horizontal one.
bool verticalAxis(int32_t area) { return area == 0 || area == 1; }

} // namespace

void WindowService::resizeToClient() { resize(mainWindow->clientWidth(), mainWindow->clientHeight()); }

// Without a target window nothing changes. The layout sizes must be set before layoutClients runs,
// because the drawing it starts measures against them.
void WindowService::resize(int32_t width, int32_t height)
{
    if (!targetWindow())
        return;
    if (width != clientArea.width || height != clientArea.height)
        clientArea = {0, 0, width, height};
    resizeTarget();
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    // Both sizes count one separator beyond the last pane, so the gap tests in drawSeparators fail
    // at the far edge. With a separator of 5 and a footer of 24, a 1280 by 720 window gives 1283
    // by 701.
    layoutWidth = width + separatorSize - 2;
    layoutHeight = height + separatorSize - footerHeight;
    layoutClients();
}

// normalizeLayout comes first so that updateRect works on fractions that already fit together. The
// separators come last because they are placed from each pane's clientRect.
void WindowService::layoutClients()
{
    if (!targetWindow())
        return;
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    normalizeLayout();
    // A pane may register or leave while it lays itself out.
    const std::vector<WindowClient*> list = dockedClients;
    for (WindowClient* c : list) {
        // The pointer is looked up in the live list before docked reads through it, so a pane that
        // left during an earlier turn of the loop is not dereferenced.
        if (std::find(dockedClients.begin(), dockedClients.end(), c) == dockedClients.end() || !docked(c))
            continue;
        c->updateRect(true);
        if (ControlContainer* strip = c->groupTabContainer()) {
            strip->updateLayout();
            for (WindowControl* control : strip->children)
                control->draw();
        }
    }
    drawEmptyBackground();
    drawFooter();
    drawSeparators();
}

// Left and top are capped at 0.999 first, because they then serve as the lower bounds for right
// and bottom, and std::clamp needs a low bound that does not exceed the high one. Hidden and
// floating panes are clamped too.
void WindowService::normalizeLayout()
{
    for (WindowClient* c : dockedClients) {
        c->left = std::clamp(c->left, 0.0f, 0.999f);
        c->top = std::clamp(c->top, 0.0f, 0.999f);
        c->right = std::clamp(c->right, c->left, 1.0f);
        c->bottom = std::clamp(c->bottom, c->top, 1.0f);
    }
    // The box starts as the whole unit square and shrinks with each occupied area, so the
    // numbering decides the shape: area 0 runs the full height, while area 2 spans only the width
    // that 0 and 1 left. Area 4 receives the remainder.
    Bounds box{0, 0, 1, 1};
    for (int32_t area = 0; area < 5; ++area)
        layoutArea(area, box);
}

std::vector<WindowClient*> WindowService::clientsInArea(int32_t area) const
{
    std::vector<WindowClient*> list;
    for (WindowClient* c : dockedClients)
        if (docked(c) && c->area == area)
            list.push_back(c);
    return list;
}

// Equal starting edges keep their order from dockedClients because the sort is stable.
// swapAcrossSplitter relies on this order to find a pane's neighbour.
std::vector<WindowClient*> WindowService::sortedClientsInArea(int32_t area) const
{
    std::vector<WindowClient*> list = clientsInArea(area);
    std::stable_sort(list.begin(), list.end(), [area](WindowClient* a, WindowClient* b) {
        return verticalAxis(area) ? a->top < b->top : a->left < b->left;
    });
    return list;
}

// Gives the smallest rectangle around the docked panes that pass the filter. If none passes, or
// the union has no width or no height, the result is all zeros, which layoutArea takes as no
// extent.
Bounds WindowService::areaBounds(const std::function<bool(WindowClient*)>& filter) const
{
    Bounds b;
    bool any = false;
    for (WindowClient* c : dockedClients) {
        if (!docked(c) || !filter(c))
            continue;
        if (!any) {
            b = {c->left, c->top, c->right, c->bottom};
            any = true;
        } else {
            b.left = std::min<double>(b.left, c->left);
            b.top = std::min<double>(b.top, c->top);
            b.right = std::max<double>(b.right, c->right);
            b.bottom = std::max<double>(b.bottom, c->bottom);
        }
    }
    if (!any || b.right <= b.left || b.bottom <= b.top)
        return {};
    return b;
}

// The old extents act only as weights. If area 0 spans 0 to 0.2 and the later areas 0.2 to 1, g is
// 0.2 and m is 0.8, so it takes a fifth of the box, which then starts at 0.2. Extents of 0.3 and
// 0.9 would give it a quarter.
void WindowService::layoutArea(int32_t area, Bounds& box)
{
    const std::vector<WindowClient*> clients = clientsInArea(area);
    if (clients.empty())
        return;
    Bounds a = areaBounds([area](WindowClient* c) { return c->area == area; });
    // Later areas still hold their fractions from before this pass, since they are laid out after
    // this one. Earlier areas already have their strips and must not enter the ratio.
    const Bounds o = areaBounds([area](WindowClient* c) { return c->area > area; });
    // A tiny extent replaces zero bounds so that g stays above 0 and the area still gets a sliver
    // of the box.
    if (a.right <= a.left || a.bottom <= a.top)
        a = {0, 0, 0.001, 0.001};
    Bounds t = box;
    const bool vertical = verticalAxis(area);
    const double g = std::max(vertical ? a.width() : a.height(), 0.0);
    const double m = std::max(vertical ? o.width() : o.height(), 0.0);
    // With m at 0 the area takes the whole box, which is how the last occupied area fills the
    // window. Areas 1 and 3 are cut from the right and the bottom, so they pull in the box's far
    // edge instead of its near one.
    switch (area) {
    case 0:
        t.right = m > 0 ? box.left + box.width() * g / (m + g) : box.right;
        box.left = t.right;
        break;
    case 1:
        t.left = m > 0 ? box.right - box.width() * g / (m + g) : box.left;
        box.right = t.left;
        break;
    case 2:
        t.bottom = m > 0 ? box.top + box.height() * g / (m + g) : box.bottom;
        box.top = t.bottom;
        break;
    case 3:
        t.top = m > 0 ? box.bottom - box.height() * g / (m + g) : box.top;
        box.bottom = t.top;
        break;
    default:
        break;
    }
    distributeArea(clients, t, area);
}

// Lays the panes end to end in the order of their midpoints and gives each the strip's full extent
// across it. Sizes 0.3 and 0.1 in a strip from 0 to 1 make z 0.4, so the first pane runs from 0 to
// 0.75 and the second from 0.75 to 1.
void WindowService::distributeArea(std::vector<WindowClient*> clients, const Bounds& t, int32_t area)
{
    const bool vertical = verticalAxis(area);
    auto start = [vertical](WindowClient* c) -> double { return vertical ? c->top : c->left; };
    auto end = [vertical](WindowClient* c) -> double { return vertical ? c->bottom : c->right; };
    std::stable_sort(clients.begin(), clients.end(),
        [&](WindowClient* a, WindowClient* b) { return start(a) + end(a) < start(b) + end(b); });
    std::vector<double> sizes;
    double z = 0;
    for (WindowClient* c : clients) {
        // The floor keeps z above 0 for the divisions below. Every size is read here, before the
        // second loop overwrites the fractions.
        sizes.push_back(std::max(end(c) - start(c), 0.001));
        z += sizes.back();
    }
    const double from = vertical ? t.top : t.left;
    const double length = vertical ? t.height() : t.width();
    double before = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        WindowClient* c = clients[i];
        // A pane's end and the next pane's start come from the same expression with the same
        // running sum, so neighbouring edges agree. pairSplitter depends on that to recognise a
        // line.
        const double s = from + length * before / z;
        before += sizes[i];
        const double e = from + length * before / z;
        if (vertical) {
            c->left = static_cast<float>(t.left), c->right = static_cast<float>(t.right);
            c->top = static_cast<float>(s), c->bottom = static_cast<float>(e);
        } else {
            c->top = static_cast<float>(t.top), c->bottom = static_cast<float>(t.bottom);
            c->left = static_cast<float>(s), c->right = static_cast<float>(e);
        }
    }
}

// Only a hidden pane is handled. A grouped one takes the place of the group's visible pane, an
// ungrouped one has space opened for it, and a floating one needs neither.
void WindowService::showClient(WindowClient* client)
{
    if (!client || !client->isHidden())
        return;
    if (!client->isFloating()) {
        if (client->isGrouped())
            hideGroupedClients(client);
        else
            dockClient(client);
    }
    client->setVisible(true);
    updateLayout();
}

void WindowService::toggleClient(WindowClient* client)
{
    if (!client)
        return;
    if (client->isHidden()) {
        showClient(client);
        return;
    }
    client->setVisible(false);
    updateLayout();
}

// Opens room for the pane by shrinking others, using the fractions the pane already has. If its
// area is occupied, only that area's panes give way along their axis; otherwise all other docked
// panes do.
void WindowService::dockClient(WindowClient* client)
{
    const int32_t area = client->area;
    std::vector<WindowClient*> others;
    for (WindowClient* c : clientsInArea(area))
        if (c != client)
            others.push_back(c);
    if (!others.empty()) {
        const Bounds b = areaBounds([&](WindowClient* c) { return c != client && c->area == area; });
        const bool vertical = verticalAxis(area);
        if (vertical)
            client->left = static_cast<float>(b.left), client->right = static_cast<float>(b.right);
        else
            client->top = static_cast<float>(b.top), client->bottom = static_cast<float>(b.bottom);
        const double o = vertical ? client->top : client->left, m = vertical ? client->bottom : client->right;
        const double g = vertical ? b.top : b.left, h = vertical ? b.bottom : b.right;
        // f is the part of the area's span left over for the others. At 0 or below the pane is as
        // long as the whole span, so nothing is scaled and distributeArea later shares the strip
        // by size.
        const double f = (std::max(h - g, 0.001) - std::max(m - o, 0.001)) / std::max(h - g, 0.001);
        if (f > 0) {
            const double centre = (o + m) / 2;
            for (WindowClient* c : others) {
                float& s = vertical ? c->top : c->left;
                float& e = vertical ? c->bottom : c->right;
                // Each pane shrinks towards the end on its own side, which opens the gap exactly
                // where the new pane lies. With a span of 0 to 1 and a new pane at 0.4 to 0.6, f
                // is 0.8: a pane at 0 to 0.5 becomes 0 to 0.4, and one at 0.5 to 1 becomes 0.6 to
                // 1.
                const double anchor = (s + e) / 2.0 < centre ? g : h;
                s = static_cast<float>((s - anchor) * f + anchor);
                e = static_cast<float>((e - anchor) * f + anchor);
            }
        }
        return;
    }
    const double wv = std::max<double>(client->right - client->left, 0.001);
    const double hv = std::max<double>(client->bottom - client->top, 0.001);
    for (WindowClient* c : dockedClients) {
        if (c == client || !docked(c))
            continue;
        // The others are squeezed away from the edge that the new strip occupies. For area 0 and a
        // width of 0.2, a pane from 0 to 1 becomes 0.2 to 1; for area 1 it becomes 0 to 0.8. Area
        // 4 moves nothing.
        switch (area) {
        case 0:
            c->left = static_cast<float>((c->left - 1) * (1 - wv) + 1);
            c->right = static_cast<float>((c->right - 1) * (1 - wv) + 1);
            break;
        case 1:
            c->left = static_cast<float>(c->left * (1 - wv));
            c->right = static_cast<float>(c->right * (1 - wv));
            break;
        case 2:
            c->top = static_cast<float>((c->top - 1) * (1 - hv) + 1);
            c->bottom = static_cast<float>((c->bottom - 1) * (1 - hv) + 1);
            break;
        case 3:
            c->top = static_cast<float>(c->top * (1 - hv));
            c->bottom = static_cast<float>(c->bottom * (1 - hv));
            break;
        default:
            break;
        }
    }
}

// The pane inherits the fractions of the visible grouped pane it replaces, so the layout keeps its
// shape. If no such pane is visible, it keeps its own.
void WindowService::hideGroupedClients(WindowClient* client)
{
    for (WindowClient* c : clientsInArea(client->area)) {
        if (c == client || !c->isGrouped())
            continue;
        client->left = c->left, client->top = c->top, client->right = c->right, client->bottom = c->bottom;
        c->setVisible(false);
    }
}

void WindowService::setGroup(WindowClient* client, bool on)
{
    if (on) {
        client->group += 10000;
    } else {
        client->group = 0;
        if (client->isHidden())
            client->setVisible(true);
    }
    // Collected after the group value has changed, and including hidden panes, which clientsInArea
    // would leave out.
    std::vector<WindowClient*> members;
    for (WindowClient* c : dockedClients)
        if (c->isGrouped() && !c->isFloating() && c->area == client->area)
            members.push_back(c);
    if (on) {
        if (client->isHidden())
            client->setVisible(true);
        for (WindowClient* c : members)
            if (c != client && !c->isHidden()) {
                client->left = c->left, client->top = c->top, client->right = c->right, client->bottom = c->bottom;
                c->setVisible(false);
            }
    } else if (!members.empty() &&
        std::none_of(members.begin(), members.end(), [](WindowClient* c) { return !c->isHidden(); })) {
        // When the pane that left was the one on show, the remaining members are all hidden;
        // showing the first keeps the group reachable in the layout.
        members.front()->setVisible(true);
    }
    resizeToClient();
}

// Redraws with the rectangles the panes already have; unlike layoutClients, it neither normalises
// the fractions nor calls updateRect.
void WindowService::paint()
{
    if (!targetWindow())
        return;
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    const std::vector<WindowClient*> list = dockedClients;
    for (WindowClient* c : list) {
        if (c->isHidden() || c->isFloating())
            continue;
        c->draw();
        if (ControlContainer* strip = c->groupTabContainer())
            for (WindowControl* control : strip->children)
                control->draw();
    }
    drawEmptyBackground();
    drawFooter();
    drawSeparators();
}

void WindowService::drawEmptyBackground()
{
    if (std::any_of(dockedClients.begin(), dockedClients.end(), [](WindowClient* c) { return docked(c); }))
        return;
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    const int32_t s = separatorSize, lw = layoutWidth, lh = layoutHeight;
    // Taking the separator back out of the layout sizes gives the real window: at 1280 by 720 the
    // fill ends at 1279 and 696, just above the footer.
    fillRectangle(1, 0, lw - s + 1, lh - s, brushes().get(StyleBrushTable::kBackground));
    drawRectangle(0, -1, lw - s + 2, lh - s + 1, brushes().get(StyleBrushTable::kWindowBorder), 1);
}

void WindowService::drawFooter() { mainFooter->draw(); }

// All gaps are filled before any border is drawn, so the fill of a later pane cannot cover the
// border of an earlier one. Both passes start tabHeight above clientRect to take in the tab strip.
void WindowService::drawSeparators()
{
    DrawScope scope(*this, 0, 0, RenderTarget::width, RenderTarget::height, true);
    const int32_t s = separatorSize, lw = layoutWidth, lh = layoutHeight;
    const auto& separator = brushes().get(StyleBrushTable::kWindowSeparator);
    for (WindowClient* c : dockedClients) {
        if (!docked(c))
            continue;
        const Rect& r = c->clientRect;
        const int32_t t = c->tabHeight();
        // With a layout width of 1283 and a separator of 5, a pane ending at 1278 reaches the
        // limit and gets no strip, while one ending at 600 gets a strip from 600 to 605.
        if (r.x + r.width + s < lw)
            fillRectangle(r.x + r.width, r.y - t, r.x + r.width + s, r.y + r.height, separator);
        if (r.y + r.height + s < lh)
            fillRectangle(r.x, r.y + r.height, r.x + r.width + s, r.y + r.height + s, separator);
    }
    // Hovering also fills split through findSplitter, so the set alone does not prove a drag;
    // without this test, panes would light up under a passing mouse.
    const bool dragging = pressed && mouseService && mouseService->dragArmed;
    for (WindowClient* c : dockedClients) {
        if (!docked(c))
            continue;
        const Rect& r = c->clientRect;
        const int32_t t = c->tabHeight();
        const bool inSet = dragging && std::find(split.begin(), split.end(), c) != split.end();
        drawRectangle(r.x - 1, r.y - t - 1, r.x + r.width + 1, r.y + r.height + 1,
            brushes().get(inSet ? StyleBrushTable::kBorderFocus : StyleBrushTable::kWindowBorder), 1);
    }
}

} // namespace Window
