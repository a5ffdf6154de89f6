#pragma once
// The base of every windowless object that takes input: window clients, controls, their
// parts, the window service itself. It registers with the one dispatcher, which finds the
// object under the mouse by rectangle and depth and calls these operations with points
// relative to the object's rectangle.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {
class TopWindow;
}

namespace Window {

// The largest side a window's back buffer may have: a stored size beyond it is no size the
// program could have saved.
constexpr int32_t kMaxWindowSide = 16384;

class WindowMouseService;

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A drag of files from the desktop: the local paths; accepted is set when an object takes them.
struct FileDropRecord {
    std::vector<std::u16string> files;
    bool accepted = false;
};

struct PickedColor {
    uint8_t r = 0, g = 0, b = 0;
};

class WindowMouse {
public:
    WindowMouse(Platform::TopWindow* window, Rect* rect, int32_t depth);
    virtual ~WindowMouse();
    WindowMouse(const WindowMouse&) = delete;
    WindowMouse& operator=(const WindowMouse&) = delete;

    virtual void onMouseMove(int32_t, int32_t) {}
    virtual void onMouseDrag(int32_t, int32_t) {}
    virtual void onDragCancel() {}
    virtual bool onDragKeyDown(uint32_t) { return false; }
    virtual void onKeyHoldEnd() {}
    virtual void onLButtonDown(int32_t, int32_t) {}
    virtual void onLButtonUp(int32_t, int32_t) {}
    virtual void onRButtonDown(int32_t, int32_t) {}
    virtual void onRButtonUp(int32_t, int32_t) {}
    virtual void onMouseEnter() {}
    virtual void onMouseLeave() {}
    virtual void onRelease() {}
    virtual void onMouseWheel(int32_t, int32_t, int16_t) {}
    virtual bool acceptsWheel() { return true; }
    virtual bool onKeyDown(uint32_t) { return false; }
    virtual bool onChar(char16_t) { return false; }
    virtual void onImeString(const std::u16string& text);
    // The composition under way, shown by the field but not yet part of its text.
    virtual void onImePreedit(const std::u16string&) {}
    virtual void onKillFocus(WindowMouse*) {}
    virtual void onContextMenu(int32_t, int32_t) {}
    virtual bool onImeStartComposition() { return false; }
    virtual bool onFileDragOver(int32_t, int32_t, FileDropRecord&) { return false; }
    virtual bool onFileDrop(int32_t, int32_t, FileDropRecord&) { return false; }
    virtual void onFileDragLeave() {}
    virtual void onColorPickEnd(const PickedColor*) {}
    virtual void onMouseHover() {}
    // Whether the object shows: its own flag, and for controls that of every control it lies in.
    virtual bool isShowing() const { return visible; }

    WindowMouseService* mouseService;
    Rect* rect;
    int32_t depth;
    Platform::TopWindow* window;

    bool pressed = false;
    bool hovered = false;
    bool focused = false;
    bool enabled = true;
    bool visible = true;
    bool acceptsContextMenu = false;
    bool acceptsRightButton = false;
    bool acceptsWheelEvents = false;
    bool acceptsFileDrop = false;
};

} // namespace Window
