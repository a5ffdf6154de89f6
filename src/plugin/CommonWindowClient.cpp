#include "plugin/CommonWindowClient.h"

#include "control/HeaderControls.h"
#include "platform/ui/ForeignWindow.h"
#include "window/WindowControl.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

CommonWindowClient::CommonWindowClient(const std::u16string& name, std::unique_ptr<Platform::ForeignWindow> window)
    : Window::WindowClient(name, "Window." + System::WideToUtf8(name), System::StartupTables::pluginWindowPlacement,
          Window::WindowClient::kDockOnly),
      window(std::move(window)),
      controls(std::make_unique<Window::ControlContainer>(this, &clientRect))
{
    acceptsContextMenu = true;
    header = std::make_unique<Control::TitleHeaderControl>(*controls, 0, 0, 0, 0);
    header->anchorH = header->headerHeight;
    controls->updateLayout();
}

CommonWindowClient::~CommonWindowClient()
{
    // The header goes before the container it is listed in.
    header.reset();
}

void CommonWindowClient::place()
{
    if (isHidden() || !WindowMouse::window || clientRect.width <= 0 || clientRect.height <= 0) {
        if (window->isShown())
            window->hide();
        return;
    }
    // Below the header, over the rest of the pane; floating, the window's title bar names
    // the pane and the header takes no room.
    const int32_t top = header->fitPane(isFloating());
    if (clientRect.height <= top) {
        if (window->isShown())
            window->hide();
        return;
    }
    if (!window->isShown())
        System::Log::verbose("Plugin::CommonWindowClient::draw", "show window client [%s] %dx%d",
            System::WideToUtf8(title()).c_str(), clientRect.width, clientRect.height - top);
    // In the coordinates of the window that holds the pane: the main window, or its own.
    window->show(*WindowMouse::window, clientRect.x, clientRect.y + top, clientRect.width, clientRect.height - top);
}

void CommonWindowClient::draw()
{
    if (isHidden())
        return;
    if (!window->isShown())
        place();
    header->draw();
}

void CommonWindowClient::resize()
{
    controls->updateLayout();
    place();
}

void CommonWindowClient::setVisible(bool visible)
{
    Window::WindowClient::setVisible(visible);
    place();
}

void CommonWindowClient::recreateInstance()
{
    throw System::Exception::make("Plugin::CommonWindowClient::recreateClient", "not support floating window");
}

} // namespace Plugin
