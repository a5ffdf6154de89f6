#pragma once
// The one input dispatcher of all program windows. Each window hands it its input stream;
// it finds the object under the mouse (pressed object first, then the deepest visible
// object whose rectangle holds the point, the nearer centre at equal depth), tracks press,
// drag, hover, keyboard focus, key hold and colour pick, and calls the object's operations.
// An object destroyed while it holds a slot leaves no dangling pointer, and an object
// removed while an event is under way receives nothing more.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/InputMessage.h"
#include "platform/ui/TopWindow.h"
#include "system/Service.h"
#include "window/WindowMouse.h"

namespace Window {

class WindowMouseService : public System::Service<WindowMouseService> {
public:
    using Cursor = Platform::CursorShape;
    static constexpr uint32_t kHoldWhileFocused = 0x10000;

    WindowMouseService();
    ~WindowMouseService();

    // One input message of a program window; true: consumed.
    bool dispatchMessage(Platform::TopWindow* window, const Platform::InputMessage& message);

    void addMouse(WindowMouse* object);
    void removeMouse(WindowMouse* object);
    bool contains(const WindowMouse* object) const;

    WindowMouse* hitTest(Platform::TopWindow* window, int32_t x, int32_t y,
        const std::function<bool(WindowMouse*)>& accepts = {});
    void releaseBusy() { busy = false; }

    void beginDrag(int32_t x, int32_t y, Cursor cursor);
    void setFocus(WindowMouse* object);
    bool killFocus(WindowMouse* object);
    void beginColorPick(WindowMouse* object);
    bool endColorPick();
    void leaveHover();
    // The objects of the window were built anew under the resting pointer: what lies under it
    // now is hovered as if the pointer had moved there. Nothing while a press or drag is under
    // way or when the pointer is not over the window.
    void refreshHover(Platform::TopWindow* window);
    void leaveFileDrag();
    // An object that keeps input while a key is held (kHoldWhileFocused: while focused).
    bool setKeyHold(WindowMouse* object, uint32_t key);
    WindowMouse* keyHoldObject() const { return keyHold; }
    uint32_t keyHoldKey() const { return keyHoldCode; }
    // Ends a key hold whose key is up (or, held while focused, whose focus went): the key may
    // have been released where this dispatcher did not see it (another window, a popup menu).
    void endReleasedKeyHold();

    // Applies the current cursor when it changed.
    void updateWindowCursor();

    // Stands in for the program's key table (tests); true: a command ran.
    void setShortcutHandler(std::function<bool(uint32_t key)> handler) { shortcut = std::move(handler); }
    // Alt + left press as a right press (the edit setting).
    void setAltLeftClickToRightClick(std::function<bool()> query) { altLeftToRight = std::move(query); }
    // Hides a tooltip that goes at the next mouse move.
    void setHideToolTip(std::function<void()> hide) { hideToolTip = std::move(hide); }
    // The clock of double clicks, drags and wheel bursts (tests may step it).
    void setClock(std::function<int64_t()> clock) { now = std::move(clock); }

    Platform::TopWindow* mainWindow = nullptr;
    Cursor defaultCursor = Cursor::Arrow;
    Cursor currentCursor = Cursor::Arrow;
    Cursor appliedCursor = Cursor::Arrow;

    WindowMouse* focus = nullptr;
    WindowMouse* pressedObject = nullptr;
    WindowMouse* hover = nullptr;
    WindowMouse* fileDragTarget = nullptr;
    WindowMouse* keyHold = nullptr;
    WindowMouse* colorPickRequester = nullptr;
    WindowMouse* wheelTarget = nullptr;
    WindowMouse* lastLeftPressed = nullptr;
    // The window the pointer last moved in, until it left it.
    Platform::TopWindow* pointerWindow = nullptr;
    uint32_t keyHoldCode = 0;

    bool dragArmed = false;
    bool dragStarted = false;
    int32_t dragOriginX = 0, dragOriginY = 0;
    int32_t endlessX = 0, endlessY = 0;

    Platform::InputKind lastPressKind = Platform::InputKind::MouseMove;
    int64_t lastPressTick = 0;
    int64_t lastPressPoint = -1;
    bool doubleClick = false;
    int64_t lastMovePoint = -1;
    // The pointer left the windows (for a popup menu, say) since its last move: its next
    // move counts even at the point it left from.
    bool pointerLeft = false;
    int64_t lastWheelTick = 0;
    bool rightPressTookFocus = false;
    bool lastSysKeyResult = false;

    static inline bool busy = false;

private:
    bool handleMove(Platform::TopWindow* window, const Platform::InputMessage& m);
    // The deepest showing object of the window at the point (see hitTest), pressed or not.
    WindowMouse* objectAt(Platform::TopWindow* window, int32_t x, int32_t y,
        const std::function<bool(WindowMouse*)>& accepts) const;
    // The hover goes to the object under the pointer at (x, y), which then hears the move.
    void hoverAt(WindowMouse* target, int32_t x, int32_t y);
    bool handleLeftPress(Platform::TopWindow* window, const Platform::InputMessage& m);
    bool pressRight(Platform::TopWindow* window, int32_t x, int32_t y);
    bool handleKeyDown(Platform::TopWindow* window, uint32_t key);
    void notePress(Platform::TopWindow* window, const Platform::InputMessage& m);
    void handOverPress(WindowMouse* target);
    void cancelColorPick();
    bool runShortcut(uint32_t key);
    bool fileDrag(Platform::TopWindow* window, const Platform::InputMessage& m);
    void endKeyHold();
    int64_t tick() const { return now(); }
    // Calls f on the object unless it was removed meanwhile.
    template <class F>
    void call(WindowMouse* object, F&& f)
    {
        if (object && contains(object))
            f(object);
    }

    std::vector<WindowMouse*> objects;
    std::function<bool(uint32_t)> shortcut;
    std::function<bool()> altLeftToRight;
    std::function<void()> hideToolTip;
    std::function<int64_t()> now;
};

} // namespace Window
