#pragma once
// A general plugin's own window shown as a pane of the main window: docked (it cannot
// float), placed and shown or hidden like every pane, its placement kept in the section
// "Window." + its name. The window stays the plugin's; the pane only moves it.
#include <memory>
#include <string>

#include "window/WindowClient.h"

namespace Platform {
class ForeignWindow;
}

namespace Plugin {

class CommonWindowClient : public Window::WindowClient {
public:
    // The default placement of plugin panes: the bottom of the centre area, hidden.
    CommonWindowClient(const std::u16string& name, std::unique_ptr<Platform::ForeignWindow> window);
    ~CommonWindowClient() override;

    void draw() override;
    void resize() override;
    void setVisible(bool visible) override;
    // Throws "not support floating window".
    void recreateInstance() override;

private:
    void place();

    std::unique_ptr<Platform::ForeignWindow> window;
};

} // namespace Plugin
