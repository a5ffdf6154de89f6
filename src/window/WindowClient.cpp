/*
 * Places a pane, either docked by fractions of the layout area or in a floating window, and turns
 * its window menu into changes of that placement. The constructor loads the stored fields and from
 * them decides which window the pane lives in; updateRect() later turns the fields into clientRect
 * and calls resize() and draw(). Menu actions change fractions, area or group first and then ask
 * the service to lay the panes out again. Switching between docked and floating needs a rebuilt
 * pane, so it is queued on the main thread. The docked panes are shared through the service's
 * list, which the constructor joins and the destructor leaves.
 */
#include "window/WindowClient.h"

#include <algorithm>

#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/TranslateService.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowControl.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"
#include "window/WindowService.h"

namespace Window {
namespace {

std::u16string menuText(const char16_t* text)
{
    const std::u16string own(text);
    return Translate::TranslateService::isActive() ? std::u16string(Translate::translate(own)) : own;
}

MenuEntry item(const char16_t* text, std::function<void()> action, bool enabled = true, bool checked = false)
{
    MenuEntry e;
    e.text = menuText(text);
    e.action = std::move(action);
    e.enabled = enabled;
    e.checked = checked;
    return e;
}

// A line break would end the section's header line and a "]" would close its name early, so
// "Window.A]B" is refused. An empty name passes.
bool safeSectionName(const std::string& name)
{
    return name.find_first_of("\r\n]") == std::string::npos;
}

// After the current event: the pane that asked is not destroyed inside its own handler.
// The layout follows the rebuilt pane: its new floating window is shown and drawn, and the
// docked panes take (or give up) the place it left (or takes).
void recreateLater(WindowService* service, const std::u16string& title)
{
    // The pane is looked up again by its untranslated title when the call runs, because a pointer
    // taken now might no longer be valid by then. The layout is updated even if no such pane is
    // found.
    Platform::postToMainThread([service, title] {
        // The service may have gone or been replaced while the call was queued; the pointers are
        // compared before the old one is used.
        if (WindowService::get() != service)
            return;
        if (WindowClient* client = service->findClient(title))
            client->recreateInstance();
        service->updateLayout();
    });
}

} // namespace

WindowClient::WindowClient(const std::u16string& title, const std::string& sectionName, const LayoutDefault& record,
    int32_t flags)
    : WindowMouse(nullptr, &clientRect, 100), service(WindowService::get()), flags(flags), titleText(title),
      section(sectionName), configLeft(config, "left", &left, record.left),
      configTop(config, "top", &top, record.top), configRight(config, "right", &right, record.right),
      configBottom(config, "bottom", &bottom, record.bottom), configArea(config, "area", &area, record.group),
      configHide(config, "hide", &hide, record.shown ? 0 : 1)
{
    // The record's values go in before the section is loaded, so the pane has a complete placement
    // even when its section name is refused below.
    left = record.left;
    top = record.top;
    right = record.right;
    bottom = record.bottom;
    area = record.group;
    hide = record.shown ? 0 : 1;
    // A right click on the pane where no control of it takes one opens the window menu, so
    // its arrangement (and what the pane adds to it) is always within reach.
    acceptsContextMenu = true;
    if (safeSectionName(section)) {
        config.name = section.c_str();
    } else {
        // Line breaks are blanked so that the warning stays on one line of the log.
        std::string shown = section;
        std::replace(shown.begin(), shown.end(), '\r', ' ');
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        System::Log::warn("Window::WindowClient", "window section name refused (line break or \"]\"): %s",
            shown.c_str());
    }
    System::IniFile& document = System::Config::userDocument();
    config.load(document);
    // A pane that starts hidden gets the same off-screen rectangle that updateRect() gives a
    // hidden one, so the first unforced update sees no change and does not call resize().
    if (hide)
        clientRect = {kHiddenPosition, kHiddenPosition, 0, 0};
    saver = std::make_unique<System::Config::SectionSaver>(config, document);

    // The loaded key, not the flags, decides whether the pane floats. This must follow
    // config.load(), and the window pointer below depends on the result.
    if (floatingKey != 0) {
        floatingWindow = std::make_unique<WindowFloating>(*this);
        floatingWindow->createWindow();
    }
    window = floatingWindow ? floatingWindow->topWindow() : (service ? service->mainWindowHandle() : nullptr);
    if (service) {
        service->registerClient(this);
        if (!floatingWindow)
            service->dockedClients.push_back(this);
    }
}

WindowClient::~WindowClient()
{
    // An exception must not leave a destructor, so a failure is logged instead. The pane first
    // leaves the service's lists, so that the service no longer finds it while its parts are taken
    // down.
    try {
        if (service) {
            service->unregisterClient(this);
            auto& docked = service->dockedClients;
            docked.erase(std::remove(docked.begin(), docked.end(), this), docked.end());
        }
        saver.reset();
        deleteGroupTab();
        floatingWindow.reset();
    } catch (const std::exception& e) {
        System::Log::error("Window::WindowClient", "closing a window failed: %s", e.what());
    }
}

Media::RenderTargetWindow* WindowClient::windowTarget() const
{
    if (floatingWindow)
        return &floatingWindow->target();
    return service;
}

// Only the displayed title is translated; titleText keeps the original, which recreateLater() uses
// to find the pane.
std::u16string WindowClient::getTitle() const { return menuText(titleText.c_str()); }

void WindowClient::setVisible(bool visible)
{
    hide = visible ? 0 : 1;
    updateRect(false);
}

// Needs a service. With a layout 1000 wide, a separator of 4 and fractions 0.25 to 0.5, the edges
// are 250 and 496, both moved right by one: x 251, width 246. The separator is taken off the right
// and bottom edges, and std::max keeps a pane narrower than the separator at size zero instead of
// negative.
Rect WindowClient::dockedPixelRect() const
{
    const int32_t lw = service->layoutWidth, lh = service->layoutHeight, s = service->separatorSize;
    const int32_t left0 = static_cast<int32_t>(static_cast<float>(lw) * left);
    const int32_t right0 = static_cast<int32_t>(static_cast<float>(lw) * right) - s;
    const int32_t l = left0 + 1, r = std::max(left0, right0) + 1;
    const int32_t t = static_cast<int32_t>(static_cast<float>(lh) * top);
    const int32_t b = std::max(t, static_cast<int32_t>(static_cast<float>(lh) * bottom) - s);
    return {l, t, r - l, b - t};
}

int32_t WindowClient::tabHeight() const { return tabControl ? tabControl->anchorH : 0; }

// Without force, resize() and draw() run only when the rectangle changed; with it they run anyway.
// A hidden pane is moved off-screen and resized but not drawn.
void WindowClient::updateRect(bool force)
{
    if (hide) {
        deleteGroupTab();
        const Rect hidden{kHiddenPosition, kHiddenPosition, 0, 0};
        if (clientRect != hidden) {
            clientRect = hidden;
            resize();
        } else if (force) {
            resize();
        }
        return;
    }
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (floatingWindow) {
        r = floatingWindow->topWindow()->clientWidth();
        b = floatingWindow->topWindow()->clientHeight();
    } else {
        const Rect p = dockedPixelRect();
        l = p.x;
        t = p.y;
        r = p.x + p.width;
        b = p.y + p.height;
    }
    // The tab strip takes its height off the top before the comparison, so gaining or losing the
    // strip counts as a change of rectangle.
    updateGroupTab(l, t, r, b);
    const Rect next{l, t, r - l, b - t};
    if (next != clientRect) {
        clientRect = next;
        resize();
        draw();
    } else if (force) {
        resize();
        draw();
    }
}

// Only a docked, grouped pane has a strip; for others it is removed and the edges stay as they
// are. Of the four edges only the top one is changed.
void WindowClient::updateGroupTab(int32_t& l, int32_t& t, int32_t& r, int32_t& b)
{
    (void)l;
    (void)r;
    if (!group || floatingWindow) {
        deleteGroupTab();
        return;
    }
    int32_t limit = 20;
    if (auto* settings = Setting::SettingService::get())
        limit = settings->layout().findValue("GroupTabHeight").toInt(20);
    // The strip takes at most half the pane: with a limit of 20, a pane 300 high gets 20 and one
    // 30 high gets 15.
    const int32_t stripHeight = std::min((b - t) / 2, limit);
    if (!tabContainer) {
        tabContainer = std::make_unique<ControlContainer>(this, &clientRect, 200);
        tabControl = std::make_unique<WindowGroupTab::Control>(*tabContainer, stripHeight);
    }
    // The height is set on each pass, since the pane may have changed size since the strip was
    // made. This only stores the anchors; tabHeight() reads them back.
    tabControl->setAnchors(0, 0, 0, stripHeight);
    t += stripHeight;
}

// The control goes first: a control's destructor takes itself off its container's list, so the
// container must still exist.
void WindowClient::deleteGroupTab()
{
    tabControl.reset();
    tabContainer.reset();
}

// Only the fractions change hands; area, group and visibility stay with each pane. The caller has
// to lay the panes out afterwards.
void WindowClient::swapFractions(WindowClient& other)
{
    std::swap(left, other.left);
    std::swap(top, other.top);
    std::swap(right, other.right);
    std::swap(bottom, other.bottom);
}

// The popup is placed by the pointer's desktop position, so the coordinates passed in are not
// used.
void WindowClient::onContextMenu(int32_t, int32_t)
{
    std::vector<MenuEntry> menu;
    addWindowMenu(menu);
    int sx = 0, sy = 0;
    Platform::cursorPosition(sx, sy);
    Platform::runPopupMenu(menu, sx, sy);
}

// The actions hold a bare pointer to this pane, so the entries must not be run after it is
// destroyed. A floating pane is offered only docking and closing, because the area and move
// entries concern its place among docked panes.
void WindowClient::addWindowMenu(std::vector<MenuEntry>& menu)
{
    MenuEntry arrangement;
    arrangement.text = menuText(u"ウィンドウ配置");
    auto& sub = arrangement.submenu;
    if (floatingWindow) {
        sub.push_back(item(u"ウィンドウを統合", [this] { setFloating(false); }));
    } else {
        addAreaMenu(sub);
        sub.push_back(MenuEntry::line());
        addMoveMenu(sub);
        addDockMenu(sub);
    }
    sub.push_back(MenuEntry::line());
    WindowService* s = service;
    sub.push_back(item(u"ウィンドウを閉じる", [s, this] { s->toggleClient(this); }));
    menu.push_back(std::move(arrangement));
}

void WindowClient::addAreaMenu(std::vector<MenuEntry>& menu)
{
    // The names stand in the order of the Area enum, since the loop index is passed to setArea()
    // and compared with the current area.
    static constexpr const char16_t* kNames[] = {u"左側エリア", u"右側エリア", u"上側エリア", u"下側エリア", u"中央エリア"};
    for (int32_t a = 0; a < 5; ++a) {
        MenuEntry e = item(kNames[a], [this, a] { setArea(a); }, true, area == a);
        e.radio = true;
        menu.push_back(std::move(e));
    }
}

void WindowClient::addMoveMenu(std::vector<MenuEntry>& menu)
{
    const std::vector<WindowClient*> sorted = service->sortedClientsInArea(area);
    const auto it = std::find(sorted.begin(), sorted.end(), this);
    // A pane that the service does not list in its area gets no move submenu.
    if (it == sorted.end())
        return;
    const size_t n = sorted.size(), i = static_cast<size_t>(it - sorted.begin());
    // In an area of three, the first pane can move only towards the end, the last only towards the
    // start, and a pane alone in its area has all four entries disabled.
    const bool towardsStart = n > 1 && i != 0, towardsEnd = n > 1 && i != n - 1;
    MenuEntry move;
    move.text = menuText(u"ウィンドウの移動");
    move.submenu.push_back(item(u"先頭に移動", [this] { moveToFirst(); }, towardsStart));
    move.submenu.push_back(item(u"上に移動", [this] { moveUp(); }, towardsStart));
    move.submenu.push_back(item(u"下に移動", [this] { moveDown(); }, towardsEnd));
    move.submenu.push_back(item(u"最後に移動", [this] { moveToLast(); }, towardsEnd));
    menu.push_back(std::move(move));
}

void WindowClient::addDockMenu(std::vector<MenuEntry>& menu)
{
    if (flags != kDockOnly)
        menu.push_back(item(u"ウィンドウを分離", [this] { setFloating(true); }));
    WindowService* s = service;
    menu.push_back(item(u"ウィンドウのグループ化", [s, this] { s->setGroup(this, !isGrouped()); }, true, isGrouped()));
}

// For a docked, grouped pane this keeps one tab showing on both sides: the old group gets a
// successor, then the pane replaces the tab shown in the new area. Any other pane only changes its
// area number, and the layout is redone only if it is docked.
void WindowClient::setArea(int32_t newArea)
{
    if (group && !floatingWindow) {
        // A hidden member leaves no gap in the old group, so a successor is needed only when this
        // pane was the one showing.
        if (!hide) {
            // The first other member of the old group takes the place of the shown ones.
            for (WindowClient* c : service->dockedClients) {
                if (c == this || !c->group || c->area != area)
                    continue;
                for (WindowClient* m : service->dockedClients)
                    if (m != c && m->group && m->area == area && !m->hide) {
                        // The shown member may be this pane itself. Its fractions are copied
                        // before it is hidden, so the successor appears in the same place.
                        c->left = m->left, c->top = m->top, c->right = m->right, c->bottom = m->bottom;
                        m->setVisible(false);
                    }
                c->setVisible(true);
                break;
            }
        }
        // The area changes only here: the loop above needs the old value, the one below the new.
        // The group value only has to be nonzero for the pane to count as grouped.
        area = newArea;
        group = 10000;
        for (WindowClient* m : service->dockedClients)
            if (m != this && m->group && m->area == area && !m->hide) {
                // The pane takes over the place of the tab shown in the new area. If none is shown
                // there, it keeps its own fractions.
                left = m->left, top = m->top, right = m->right, bottom = m->bottom;
                m->setVisible(false);
            }
        setVisible(true);
        service->resizeToClient();
        return;
    }
    area = newArea;
    if (!floatingWindow)
        service->resizeToClient();
}

// Leaves the group, records the new state and queues the rebuild. Until that runs, floatingKey
// already has the new value while isFloating() still reports the old window.
void WindowClient::setFloating(bool on)
{
    if ((floatingKey != 0) == on)
        return;
    if (group) {
        group = 0;
        // Outside a group no tab can bring a hidden pane back, so it is shown as it leaves.
        if (hide)
            setVisible(true);
        bool anyVisible = false;
        WindowClient* first = nullptr;
        for (WindowClient* m : service->dockedClients)
            if (m != this && m->group && m->area == area) {
                first = first ? first : m;
                anyVisible = anyVisible || !m->hide;
            }
        // If the pane that left was the only one showing, the first remaining member is shown so
        // the group does not vanish.
        if (!anyVisible && first)
            first->setVisible(true);
        service->resizeToClient();
    }
    floatingKey = on ? 1 : 0;
    if (on) {
        // The floating window is to open where the docked pane stands now, so the pane's corner is
        // converted to the desktop and stored with its size in the fields bound to the settings
        // section.
        int sx = clientRect.x, sy = clientRect.y;
        if (window)
            window->clientToScreen(sx, sy);
        x = sx;
        y = sy;
        w = clientRect.width;
        h = clientRect.height;
    } else {
        service->dockClient(this);
    }
    recreateLater(service, titleText);
}

// Trades places with the previous pane in the service's sorted order. The checks guarantee that a
// previous pane exists before the iterator steps back.
void WindowClient::moveUp()
{
    const auto sorted = service->sortedClientsInArea(area);
    const auto it = std::find(sorted.begin(), sorted.end(), this);
    if (sorted.size() < 2 || it == sorted.end() || it == sorted.begin())
        return;
    swapFractions(**(it - 1));
    // The fractions are put in order before they are turned into pixel rectangles.
    service->normalizeLayout();
    service->resizeToClient();
}

void WindowClient::moveDown()
{
    const auto sorted = service->sortedClientsInArea(area);
    const auto it = std::find(sorted.begin(), sorted.end(), this);
    if (sorted.size() < 2 || it == sorted.end() || it + 1 == sorted.end())
        return;
    swapFractions(**(it + 1));
    service->normalizeLayout();
    service->resizeToClient();
}

void WindowClient::moveToFirst() { moveToEdge(true); }

void WindowClient::moveToLast() { moveToEdge(false); }

// This client goes to the start (or the end) of its area; the clients it passes move over
// by its size the other way.
void WindowClient::moveToEdge(bool first)
{
    const auto clients = service->clientsInArea(area);
    if (clients.size() < 2)
        return;
    // The area's bounds are taken before any pane is shifted, as the loop changes the edges they
    // come from.
    const auto b = service->areaBounds([&](WindowClient* c) { return c->area == area; });
    const float width = right - left, height = bottom - top;
    for (WindowClient* c : clients) {
        if (c == this)
            continue;
        // Moving a pane at 0.5 to 1.0 to the top, with others at 0 to 0.25 and 0.25 to 0.5, shifts
        // those down by 0.5 to 0.5 to 0.75 and 0.75 to 1.0, and it then takes 0 to 0.5. Its own
        // edges must stay unchanged until the loop ends, because they are the yardstick here.
        if (first ? c->left < left : c->right > right) {
            const float dx = first ? width : -width;
            c->left += dx, c->right += dx;
        }
        if (first ? c->top < top : c->bottom > bottom) {
            const float dy = first ? height : -height;
            c->top += dy, c->bottom += dy;
        }
    }
    if (first)
        left = b.left, top = b.top, right = b.left + width, bottom = b.top + height;
    else
        right = b.right, bottom = b.bottom, left = b.right - width, top = b.bottom - height;
    service->normalizeLayout();
    service->resizeToClient();
}

WindowClientRenderTarget::WindowClientRenderTarget(const std::u16string& title, const std::string& sectionName,
    const LayoutDefault& record, int32_t flags)
    : WindowClient(title, sectionName, record, flags)
{
    // The base constructor has already made the floating window if there is one, so this picks the
    // window the pane really draws in.
    setOwner(windowTarget());
}

const Platform::Brush& WindowClientRenderTarget::brush(size_t index) { return windowTarget()->brushes().get(index); }

const Platform::Canvas& WindowClientRenderTarget::icon(size_t index) { return windowTarget()->icons().get(index); }

// Every child's draw() is called without asking isShowing(), so a hidden control has to skip its
// own drawing.
bool WindowClientRenderTarget::drawPane(ControlContainer& controls, const std::function<void()>& background)
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return false;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    if (background)
        background();
    // A copy: a control's drawing may add or remove controls.
    for (WindowControl* control : std::vector<WindowControl*>(controls.children))
        control->draw();
    return true;
}

} // namespace Window
