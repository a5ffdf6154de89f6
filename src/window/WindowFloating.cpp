#include "window/WindowFloating.h"

#include <algorithm>

#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "system/TranslateService.h"
#include "window/Menu.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Window {

WindowFloating::WindowFloating(WindowClient& client) : owner(client) {}

WindowFloating::~WindowFloating()
{
    try {
        destroy();
    } catch (const std::exception& e) {
        System::Log::error("Window::WindowFloating", "destroying a floating window failed: %s", e.what());
    }
}

void WindowFloating::createWindow()
{
    WindowService* service = owner.service;
    Platform::TopWindow::Geometry g{owner.x, owner.y, owner.w, owner.h, false};
    // A stored place that no screen shows, or no size at all, would leave the window
    // unreachable: it comes onto the primary screen instead.
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Platform::primaryScreenArea(sx, sy, sw, sh);
    if (g.width <= 0 || g.height <= 0) {
        g.width = std::max(128, std::min(sw / 3, 640));
        g.height = std::max(128, std::min(sh / 3, 480));
    }
    if (!Platform::rectOnAnyScreen(g.x, g.y, g.width, g.height)) {
        g.x = sx + std::max(0, (sw - g.width) / 2);
        g.y = sy + std::max(0, (sh - g.height) / 2);
    }
    owner.x = g.x, owner.y = g.y, owner.w = g.width, owner.h = g.height;

    Platform::TopWindow::Handlers handlers;
    handlers.closeRequested = [this, service] {
        // While an export holds the program's input, closing is swallowed like a click.
        if (service && service->inputEnabled())
            service->toggleClient(&owner);
        return false;
    };
    handlers.resized = [this](int, int) {
        if (!renderTarget.targetWindow())
            return;
        renderTarget.resizeTarget();
        if (!owner.isHidden()) {
            Media::RenderTarget::DrawScope scope(renderTarget, 0, 0, renderTarget.width, renderTarget.height, true);
            owner.updateRect(true);
            drawBorder();
        }
    };
    handlers.placementChanged = [this](const Platform::TopWindow::Geometry& p) {
        owner.zoom = p.maximized ? 1 : 0;
        if (!p.maximized)
            owner.x = p.x, owner.y = p.y, owner.w = p.width, owner.h = p.height;
    };
    handlers.paint = [this] {
        if (owner.isHidden() || !renderTarget.targetWindow())
            return;
        Media::RenderTarget::DrawScope scope(renderTarget, 0, 0, renderTarget.width, renderTarget.height, true);
        owner.draw();
        drawBorder();
    };
    handlers.input = [this](const Platform::InputMessage& m) { return input(m); };
    handlers.dockRequested = [this] { owner.setFloating(false); };

    const std::u16string title = owner.getTitle();
    const auto style = owner.flags == WindowClient::kDetachableFrameless ? Platform::TopWindow::Style::Frameless
                                                                          : Platform::TopWindow::Style::Floating;
    handle = std::make_unique<Platform::TopWindow>(title, g, style, std::move(handlers),
        service ? service->mainWindowHandle() : nullptr);
    renderTarget.createRenderTarget(handle.get());
    // The caption is the desktop's, drawn from the text given here: a language chosen while
    // the window stands has to be handed to it.
    if (languageHandler < 0)
        languageHandler = Translate::TranslateService::addLanguageChangedHandler([this] {
            if (handle)
                handle->setTitle(owner.getTitle());
        });
}

bool WindowFloating::input(const Platform::InputMessage& m)
{
    // Alt+Space opens the window menu, as the system menu did.
    if (m.kind == Platform::InputKind::SysKeyDown && m.key == Platform::VirtualKey::kSpace) {
        int x = 0, y = 0;
        Platform::cursorPosition(x, y);
        showWindowMenu(x, y);
        return true;
    }
    return WindowService::commonInput(handle.get(), m);
}

void WindowFloating::showWindowMenu(int32_t screenX, int32_t screenY)
{
    if (!handle)
        return;
    // The desktop's own move and size entries are ours here, so they speak the menus' language.
    handle->showWindowMenu({menuText(kDockText), menuText(u"移動"), menuText(u"サイズ変更")}, screenX, screenY);
}

void WindowFloating::drawBorder()
{
    if (owner.flags != WindowClient::kDetachableFrameless || !handle)
        return;
    Media::RenderTarget::DrawScope scope(renderTarget, 0, 0, renderTarget.width, renderTarget.height, true);
    renderTarget.drawRectangle(0, 0, renderTarget.width, renderTarget.height,
        renderTarget.brushes().get(StyleBrushTable::kWindowBorder), 1);
}

void WindowFloating::destroy()
{
    if (languageHandler >= 0) {
        Translate::TranslateService::removeLanguageChangedHandler(languageHandler);
        languageHandler = -1;
    }
    if (!handle)
        return;
    if (owner.service && owner.service->mainWindowHandle())
        owner.service->mainWindowHandle()->bringToFront();
    renderTarget.releaseRenderTarget();
    handle.reset();
}

} // namespace Window
