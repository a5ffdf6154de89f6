#pragma once
// One top-level window of the program: the main window or a floating pane window. It owns
// its back buffer, an 8-bit image of its client area that the program draws into and that
// is put on the screen after each outermost drawing pass, and it turns the desktop's input
// into the program's one input stream (InputMessage). It holds none of the program's logic:
// the window layer hands it handlers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/ui/InputMessage.h"

class QMenuBar;
class QWidget;

namespace Platform {

enum class CursorShape {
    Hidden, Arrow, SizeWE, SizeNS, SizeAll, Hand, IBeam, Forbidden, Wait, AppStarting,
    SliderHover,  // program cursor 129: triangles pointing left and right
    ColorPick,    // program cursor 130: small crosshair with an open centre
    VerticalDrag, // program cursor 143: triangles pointing up and down
    LimitHorizontal, LimitVertical,
};

class TopWindow {
public:
    struct Geometry {
        int x = 0, y = 0, width = 1280, height = 720; // outer rectangle, desktop pixels
        bool maximized = false;
    };
    enum class Style {
        Main,      // framed, minimum 256 x 256
        Floating,  // framed, owned by the main window, no minimise, minimum 128 x 128
        Frameless, // Floating without the desktop's frame: the program draws its border
    };
    struct Handlers {
        // The close command: true lets the window close.
        std::function<bool()> closeRequested;
        // Client area size in device pixels; the back buffer already has that size.
        std::function<void(int width, int height)> resized;
        // The outer geometry while normal, or only the maximised state.
        std::function<void(const Geometry&)> placementChanged;
        // The whole client area must be drawn again.
        std::function<void()> paint;
        // One input message; true: consumed. An unconsumed right release brings the
        // context menu.
        std::function<bool(const InputMessage&)> input;
        // The window menu's "dock" item.
        std::function<void()> dockRequested;
        // The window went away (closed or destroyed).
        std::function<void()> destroyed;
    };

    TopWindow(const std::u16string& title, const Geometry& geometry, Style style, Handlers handlers,
        TopWindow* owner = nullptr);
    ~TopWindow();
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    void show(bool maximized = false);
    void setTitle(const std::u16string& title);
    void hide();
    bool isVisible() const;
    bool isMaximized() const;
    // Runs the close command as if the user had closed the window.
    void requestClose();
    // Hides the window for good (the destroyed handler runs once).
    void destroy();
    bool isDestroyed() const;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    void bringToFront();
    bool isActive() const;

    // The back buffer (client size, at least 1 x 1) and putting it on the screen.
    Canvas& backBuffer();
    int clientWidth() const;
    int clientHeight() const;
    void present();
    // Asks for the paint handler at the next turn of the loop.
    void invalidate();

    Geometry geometry() const;
    void setGeometry(const Geometry& g);
    // Whether the pointer is over this window, no other window in front of it there.
    bool isUnderPointer() const;
    // Client pixels to desktop pixels and back.
    void clientToScreen(int& x, int& y) const;
    void screenToClient(int& x, int& y) const;

    // The mouse press holds the pointer until released (the release, or a loss of the hold
    // through deactivation, sends CaptureChanged once).
    void setCapture();
    void releaseCapture();
    bool hasCapture() const;
    // A MouseLeave, and a MouseHover once the pointer rests 400 ms, after the next moves.
    void trackMouse();
    void cancelTracking();
    // No MouseHover for the present rest of the pointer (a press ends it); the leave is still
    // tracked.
    void cancelHover();
    void setCursor(CursorShape shape);
    // The window takes the keyboard.
    void takeFocus();

    // What the input method is told about the field that has the keyboard: whether it takes
    // composed text at all (numeric fields do not), the caret in client pixels and the font.
    struct InputMethodState {
        bool enabled = false;
        int caretX = 0, caretY = 0, caretHeight = 0;
        std::u16string family;
        float pixelSize = 0.0f;
    };
    void setInputMethodState(const InputMethodState& state);
    const InputMethodState& inputMethodState() const;

    // A menu bar over the client area: the client area begins below it. F10, or Alt pressed
    // and released alone, gives it the keyboard. Null removes it.
    void setMenuBar(QMenuBar* bar);
    int menuBarHeight() const;

    // Hands the pointer to the desktop, which moves the window until the button goes up;
    // false when the desktop cannot.
    bool startSystemMove();

    // The window menu (dock, move, size) with its top-left corner at a screen point; the
    // texts as the caller's language shows them.
    struct WindowMenuTexts {
        std::u16string dock, move, size;
    };
    void showWindowMenu(const WindowMenuTexts& texts, int screenX, int screenY);

    QWidget* widget() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// The main window's widget while it exists (owner of message boxes and dialogs).
QWidget* mainWidget();
// The window that what opens now (a popup menu, a small dialog) belongs to: the modal dialog
// that has the user's input while one is open (the windows under it are disabled, and what a
// disabled window owns is dead), otherwise the main window.
QWidget* modalOwner();
// A popup menu takes the pointer: every window's held press ends (CaptureChanged), or the
// press that opened the menu would keep the window's next clicks and wheel turns.
void releaseCaptures();
// A wheel turn at a desktop point given to the program's window under it, as if that window had
// taken it: an open popup takes every turn, and the toolkit drops one sent on to another window
// while a popup is open. False when none of our windows is there.
bool wheelAt(int screenX, int screenY, int angle);
// Pointer position on the desktop, and moving it there.
void cursorPosition(int& x, int& y);
void setCursorPosition(int x, int y);
// The desktop's screens: whether a rectangle meets any of them; the primary's available area.
bool rectOnAnyScreen(int x, int y, int width, int height);
void primaryScreenArea(int& x, int& y, int& width, int& height);
// Moves a rectangle so that it lies wholly in the available area of the screen it overlaps
// most (the primary screen when it meets none); one larger than that area goes to its top
// left corner. The size stays.
void fitOnScreen(int& x, int& y, int width, int height);
// The colour of one desktop pixel (red, green, blue); false when the desktop does not say.
bool screenPixel(int x, int y, uint8_t rgb[3]);

} // namespace Platform
