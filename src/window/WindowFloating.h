#pragma once
// The window of a floating pane: its own top-level window, back buffer and style brushes,
// its place kept in the pane's section. Closing it hides the pane; its window menu docks it
// again, moves or sizes it.
#include <cstdint>
#include <memory>

#include "window/RenderTargetWindow.h"

namespace Platform {
class TopWindow;
struct InputMessage;
}

namespace Window {

class WindowClient;

class WindowFloating {
public:
    // The "dock" command of the window menu.
    static constexpr const char16_t* kDockText = u"ウィンドウを統合";

    explicit WindowFloating(WindowClient& client);
    ~WindowFloating();
    WindowFloating(const WindowFloating&) = delete;
    WindowFloating& operator=(const WindowFloating&) = delete;

    // Creates the window (not shown: the layout shows it when the pane is visible). A place
    // off every screen, or without a size, is moved onto the primary screen.
    void createWindow();
    void destroy();

    Platform::TopWindow* topWindow() const { return handle.get(); }
    Media::RenderTargetWindow& target() { return renderTarget; }
    WindowClient& client() { return owner; }
    // Frames a frameless window with the program's own border.
    void drawBorder();
    // The window menu (dock, move, size) with its top-left corner at a screen point.
    void showWindowMenu(int32_t screenX, int32_t screenY);

private:
    bool input(const Platform::InputMessage& message);

    WindowClient& owner;
    Media::RenderTargetWindow renderTarget;
    std::unique_ptr<Platform::TopWindow> handle;
    // Retitles the window when the language changes; -1 while none is registered.
    int languageHandler = -1;
};

} // namespace Window
