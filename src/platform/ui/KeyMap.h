#pragma once
// Keys of the desktop to the stored virtual-key codes. The physical key decides where the
// desktop tells it (X11 key codes), so a key keeps its code whatever the shift state; the
// US and the Japanese (JIS) layouts place the punctuation keys differently. Without a key
// code (synthetic events) the key symbol decides, shifted US symbols included.
#include <cstdint>

namespace Platform {

enum class KeyboardLayout { Us, Jis };

// The layout of the desktop's keyboard (Japanese input locale: JIS).
KeyboardLayout keyboardLayout();
void setKeyboardLayout(KeyboardLayout layout);

// X11 key code (evdev numbering) to the virtual key; 0 when unknown.
uint32_t virtualKeyFromKeyCode(uint32_t keyCode, KeyboardLayout layout);
// Qt key symbol to the virtual key; keypad: the key is on the numeric keypad.
uint32_t virtualKeyFromSymbol(int qtKey, bool keypad, KeyboardLayout layout);

// Whether a key is down, as the input the program received says (every input event brings
// the modifier state along).
bool isKeyDown(uint32_t virtualKey);
// The same, asking the desktop for Shift, Ctrl and Alt (after the program was inactive).
bool queryKeyDown(uint32_t virtualKey);
void noteKey(uint32_t virtualKey, bool down);

} // namespace Platform
