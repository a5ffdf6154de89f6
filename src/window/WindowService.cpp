/*
 * Owns the program's main window and ties it to the client windows registered under their titles.
 * The constructor creates the window from its stored placement and routes its callbacks back into
 * the service; input then passes through a common gate that modal work can close, and on to the
 * mouse dispatcher. The title registry serves lookup, the disabling and enabling of windows around
 * modal work, and the layout pass over floating clients. The destructor undoes the wiring before
 * the window object goes.
 */
#include "window/WindowService.h"

#include <algorithm>

#include "platform/draw/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "platform/ui/WaitHandles.h"
#include "system/Log.h"
#include "system/ProcessState.h"
#include "system/SettingService.h"
#include "window/MainFooter.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"

namespace Window {

// The two limits are declared apart, so changing one alone stops the build here.
static_assert(kMaxWindowSide == Platform::Canvas::kMaxSide);

WindowService::WindowService()
    : WindowMouse(nullptr, &clientArea, 0), configSaver(config, System::Config::userDocument())
{
    config.load(System::Config::userDocument());
    // Already scaled for the display density by the setting service.
    if (auto* settings = Setting::SettingService::get()) {
        separatorSize = settings->layout().findValue("WindowSeparatorSize").toInt(5);
        footerHeight = settings->layout().findValue("FooterHeight").toInt(24);
    }

    Platform::TopWindow::Handlers handlers;
    // With input off the answer is no and closeGuard is not even asked. With input on, a missing
    // guard lets the window close.
    handlers.closeRequested = [this] { return inputOn && (!closeGuard || closeGuard()); };
    handlers.placementChanged = [this](const Platform::TopWindow::Geometry& g) {
        // A maximised window keeps its normal placement underneath.
        zoom = g.maximized ? 1 : 0;
        // Going from 1200 by 800 to maximised changes only zoom, to 1; placeW and placeH stay 1200
        // and 800.
        if (!g.maximized)
            placeX = g.x, placeY = g.y, placeW = g.width, placeH = g.height;
    };
    handlers.resized = [this](int width, int height) { resize(width, height); };
    handlers.paint = [this] { paint(); };
    handlers.input = [this](const Platform::InputMessage& m) { return procInput(m); };
    // The window is gone: the loop ends.
    handlers.destroyed = [] { Platform::quitLoop(); };

    // The menu bar and the frame's title must stay reachable: a stored place that leaves
    // part of the frame off the screens (another screen layout, a window dragged half off)
    // comes back wholly on the screen it overlapped most.
    Platform::fitOnScreen(placeX, placeY, placeW, placeH);
    const Platform::TopWindow::Geometry geometry{placeX, placeY, placeW, placeH, zoom != 0};
    mainWindow = std::make_unique<Platform::TopWindow>(windowTitle, geometry, Platform::TopWindow::Style::Main,
        std::move(handlers));
    if (auto* mouse = WindowMouseService::get()) {
        // The dispatcher sets its cursor on this window even when no mouse object belongs to it.
        mouse->mainWindow = mainWindow.get();
        mouse->defaultCursor = mouse->currentCursor = WindowMouseService::Cursor::Arrow;
    }
    createRenderTarget(mainWindow.get());
    mainFooter = std::make_unique<MainFooter>(*this);
    waitHandles = std::make_unique<Platform::WaitHandles>();
    // Other threads reach the main thread through the main window from now on.
    Platform::openMainThreadQueue();
    if (eventService)
        eventService->setCommandHandler(Event::kUpdateLayout, [this](Event::EventCommand&) { updateLayout(); });
    // The base class was built with a null window because the real one did not exist yet. Hit
    // testing skips objects whose window differs from the one asked about, so this object can be
    // hit only from here on.
    WindowMouse::window = mainWindow.get();
    mainWindow->show(zoom != 0);
}

// The callbacks that capture this object are detached first, and mainWindow is reset last because
// the steps before it still use its pointer. An exception leaving a destructor would end the
// process, so standard ones are logged instead.
WindowService::~WindowService()
{
    try {
        if (eventService)
            eventService->setCommandHandler(Event::kUpdateLayout, nullptr);
        Platform::closeMainThreadQueue();
        // After a crash or for a restart the window is left to the end of the process.
        if (!System::recoveryInProgress && !System::restartRequested)
            mainWindow->destroy();
        if (auto* mouse = WindowMouseService::get(); mouse && mouse->mainWindow == mainWindow.get())
            mouse->mainWindow = nullptr;
        waitHandles.reset();
        mainFooter.reset();
        releaseRenderTarget();
        WindowMouse::window = nullptr;
        mainWindow.reset();
    } catch (const std::exception& e) {
        System::Log::error("Window::WindowService", "closing the main window failed: %s", e.what());
    }
}

void WindowService::processMessage() { Platform::runLoop(); }

void WindowService::addWaitHandle(int fd, std::function<void()> callback) { waitHandles->add(fd, std::move(callback)); }

void WindowService::removeWaitHandle(int fd) { waitHandles->remove(fd); }

// The states are recorded before anything is disabled, so calls can nest. If an outer call finds
// the main window enabled it stores true; an inner call then stores false, and restoring the inner
// record leaves the window disabled until the outer one is restored.
WindowService::DisabledWindows WindowService::disableWindows()
{
    if (stopPlayback)
        stopPlayback();
    DisabledWindows record;
    record.windows.emplace_back(mainWindow.get(), mainWindow->isEnabled());
    for (const auto& [title, entry] : clientRegistry)
        if (entry.client && entry.client->floating())
            record.windows.emplace_back(entry.client->floating()->topWindow(),
                entry.client->floating()->topWindow()->isEnabled());
    for (auto& [window, enabled] : record.windows)
        if (enabled)
            window->setEnabled(false);
    return record;
}

void WindowService::enableWindows(const DisabledWindows& record)
{
    for (const auto& [window, enabled] : record.windows) {
        // This window was already disabled when the record was made, so it stays that way.
        if (!enabled)
            continue;
        // A floating window may have gone while the modal work ran.
        bool alive = window == mainWindow.get();
        // The recorded pointer is only compared here, not dereferenced, since its window may be
        // destroyed.
        for (const auto& [title, entry] : clientRegistry)
            alive = alive || (entry.client && entry.client->floating() && entry.client->floating()->topWindow() == window);
        if (!alive)
            continue;
        window->setEnabled(true);
        if (window == mainWindow.get())
            window->bringToFront();
    }
}

void WindowService::close() { mainWindow->requestClose(); }

void WindowService::setTitle(const std::u16string& text)
{
    if (text == windowTitle)
        return;
    windowTitle = text;
    if (mainWindow)
        mainWindow->setTitle(text);
}

// The hook is kept only while input is off; turning input on drops it.
void WindowService::setInputEnabled(bool enabled,
    std::function<bool(Platform::TopWindow*, const Platform::InputMessage&)> hook)
{
    inputOn = enabled;
    inputHook = enabled ? nullptr : std::move(hook);
}

// While input is off the hook sees a message first and may consume it. The kinds listed below are
// then swallowed as handled, while others, such as loss of focus or of mouse capture, still reach
// the dispatcher so that it can clear its focus and pressed object.
bool WindowService::commonInput(Platform::TopWindow* window, const Platform::InputMessage& m)
{
    using K = Platform::InputKind;
    WindowService* service = get();
    if (service && !service->inputOn) {
        if (service->inputHook && service->inputHook(window, m))
            return true;
        switch (m.kind) {
        case K::KeyDown: case K::KeyUp: case K::Char: case K::SysKeyDown: case K::SysChar: case K::MouseMove:
        case K::LButtonDown: case K::LButtonUp: case K::RButtonDown: case K::RButtonUp: case K::MouseWheel:
        case K::FileDragOver: case K::FileDrop: case K::FileDragLeave: case K::ImeString:
        case K::ImePreedit:
            return true;
        default:
            break;
        }
    }
    if (auto* dispatcher = WindowMouseService::get())
        return dispatcher->dispatchMessage(window, m);
    return false;
}

bool WindowService::procInput(const Platform::InputMessage& m) { return commonInput(mainWindow.get(), m); }

// A title keeps the number of its first registration, so a client created again under it returns
// to its old place in the order.
void WindowService::registerClient(WindowClient* client)
{
    auto it = clientRegistry.find(client->title());
    if (it == clientRegistry.end())
        clientRegistry.emplace(client->title(), WindowClientReference{client->title(), registrationCount++, client});
    else
        it->second.client = client;
}

void WindowService::unregisterClient(WindowClient* client)
{
    // A newer client of the same title may own the entry already.
    auto it = clientRegistry.find(client->title());
    // The entry itself stays with a null client, which preserves its number.
    if (it != clientRegistry.end() && it->second.client == client)
        it->second.client = nullptr;
}

// Null means either an unknown title or one whose client has unregistered.
WindowClient* WindowService::findClient(const std::u16string& title) const
{
    auto it = clientRegistry.find(title);
    return it == clientRegistry.end() ? nullptr : it->second.client;
}

// Sorted by first registration, and includes entries whose client is null, so callers must check.
// The pointers refer to the registry's own entries, not to copies.
std::vector<const WindowService::WindowClientReference*> WindowService::registeredClients() const
{
    std::vector<const WindowClientReference*> list;
    for (const auto& [title, entry] : clientRegistry)
        list.push_back(&entry);
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->number < b->number; });
    return list;
}

// The main window is laid out first, then the floating clients in registration order. Clients
// without a floating window are passed over in the loop.
void WindowService::updateLayout()
{
    resizeToClient();
    for (const WindowClientReference* entry : registeredClients()) {
        WindowClient* c = entry->client;
        if (!c || !c->floating())
            continue;
        Platform::TopWindow* fw = c->floating()->topWindow();
        if (!c->isHidden()) {
            if (!fw->isVisible())
                fw->show(false);
            Media::RenderTargetWindow& t = c->floating()->target();
            DrawScope scope(t, 0, 0, t.width, t.height, true);
            c->updateRect(true);
            // Drawn after the client's content and inside the same draw scope, so the border ends
            // up on top.
            c->floating()->drawBorder();
        } else if (fw->isVisible()) {
            fw->hide();
        }
    }
}

} // namespace Window
