#pragma once
// A window of another program or library (an X11 window id) shown inside one of the
// program's windows (the main window, or the floating window of the pane that holds it), at
// a rectangle of that window's client area. Only the X11 window system can do this;
// elsewhere no window is adopted.
#include <cstdint>
#include <memory>

class QWidget;

namespace Platform {

class TopWindow;

// What a plugin is given for one of our windows: the X11 id of the widget's top-level window,
// which is made a native window for it; null for no widget.
void* pluginWindowHandle(QWidget* widget);

class ForeignWindow {
public:
    // Null when the window system cannot embed other programs' windows or id is 0.
    static std::unique_ptr<ForeignWindow> adopt(uintptr_t id);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Shows the window at a rectangle of the holder's client area (below its menu bar), or
    // moves it there; a window shown in another holder before moves into this one.
    void show(TopWindow& holder, int32_t x, int32_t y, int32_t width, int32_t height);
    void hide();
    bool isShown() const { return shown; }

private:
    struct Container;
    explicit ForeignWindow(std::unique_ptr<Container> container);

    std::unique_ptr<Container> container;
    bool shown = false;
};

} // namespace Platform
