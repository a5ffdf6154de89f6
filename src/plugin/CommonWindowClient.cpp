#include "plugin/CommonWindowClient.h"

#include "platform/ui/ForeignWindow.h"
#include "system/Exception.h"
#include "system/Text.h"

namespace Plugin {

CommonWindowClient::CommonWindowClient(const std::u16string& name, std::unique_ptr<Platform::ForeignWindow> window)
    : Window::WindowClient(name, "Window." + System::WideToUtf8(name), Window::PaneDefaults::kPlugin,
          Window::WindowClient::kDockOnly),
      window(std::move(window))
{
    acceptsContextMenu = true;
}

CommonWindowClient::~CommonWindowClient() = default;

void CommonWindowClient::place()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0) {
        if (window->isShown())
            window->hide();
        return;
    }
    window->show(clientRect.x, clientRect.y, clientRect.width, clientRect.height);
}

void CommonWindowClient::draw()
{
    if (!isHidden() && !window->isShown())
        place();
}

void CommonWindowClient::resize()
{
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
