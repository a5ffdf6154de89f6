#pragma once
// The one input stream every program window hands to the window layer. It keeps the rules
// the windowless controls were built on: a press holds the mouse until the release (or
// until the hold is lost, which arrives as CaptureChanged), hover comes once after the
// pointer rested, the context menu follows an unconsumed right release, key repeats that
// queue up behind a slow handler arrive once, and keys carry the stored virtual-key codes.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum class InputKind : uint8_t {
    Activate,
    Deactivate,
    KillFocus,
    ContextMenu,    // screenX, screenY
    MouseLeave,
    KeyDown,        // key
    KeyUp,          // key
    Char,           // character
    SysKeyDown,     // key, with Alt held
    SysChar,        // character, with Alt held
    MouseMove,      // x, y
    LButtonDown,
    LButtonUp,
    RButtonDown,
    RButtonUp,
    MouseWheel,     // x, y, screenX, screenY, wheelDelta
    CaptureChanged, // the press no longer holds the mouse
    MouseHover,
    ImeString,      // text: what the input method committed
    ImePreedit,     // text: the composition under way (empty: none any more)
    FileDragOver,   // x, y, files; accepted is set when an object takes them
    FileDrop,       // x, y, files
    FileDragLeave,
    MouseActivate,  // x, y, screenX, screenY: a press that activates its window, before the
                    // press itself; consumed: the press only activates and goes no further
};

struct InputMessage {
    InputKind kind = InputKind::MouseMove;
    int32_t x = 0, y = 0;             // client pixels of the window
    int32_t screenX = 0, screenY = 0; // desktop pixels
    uint32_t key = 0;                 // virtual-key code
    char16_t character = 0;
    int16_t wheelDelta = 0;           // 120 per notch
    std::u16string text;
    std::vector<std::u16string> files; // local paths only
    bool* accepted = nullptr;
};

// The virtual-key codes the program stores (keyboard.ini, default keys).
namespace VirtualKey {
constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
                   kPause = 0x13, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23,
                   kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D,
                   kDelete = 0x2E, kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D,
                   kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kApps = 0x5D;
} // namespace VirtualKey

} // namespace Platform
