/*
 * Translates keys by table lookup and remembers which virtual keys are down. The two translators
 * work independently, one from key codes and one from Qt symbols; both take the layout from the
 * caller and return 0 when nothing matches. The layout is either set explicitly or read from the
 * input locale at each call. The pressed state changes only through noteKey, so it is as current
 * as the caller's reports; queryKeyDown goes round it for three modifiers.
 */
#include "platform/ui/KeyMap.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <Qt>
#include <array>
#include <optional>
#include <string_view>

namespace Platform {
namespace {

// Empty until setKeyboardLayout is called; from then on the input locale is no longer asked.
std::optional<KeyboardLayout> chosenLayout;
// Indexed by virtual key, all up at the start.
std::array<bool, 256> keysDown{};

// One physical key with its virtual key on each layout: key code 21 is 0xBB on a US keyboard and
// 0xDE on a JIS one.
struct KeyCodeEntry {
    uint32_t keyCode;
    uint32_t us;
    uint32_t jis;
};

// Keys whose code depends on the layout (the punctuation block) and the keys that only a
// Japanese keyboard has. Every other key is the same on both.
constexpr KeyCodeEntry kLayoutKeys[] = {
    {20, 0xBD, 0xBD}, // - (both)
    {21, 0xBB, 0xDE}, // = / ^
    {34, 0xDB, 0xC0}, // [ / @
    {35, 0xDD, 0xDB}, // ] / [
    {47, 0xBA, 0xBB}, // ; / ;+
    {48, 0xDE, 0xBA}, // ' / :*
    {49, 0xC0, 0xF3}, // ` / half-width and full-width
    {51, 0xDC, 0xDD}, // \ / ]
    {59, 0xBC, 0xBC}, {60, 0xBE, 0xBE}, {61, 0xBF, 0xBF},
    {97, 0xE2, 0xE2},  // ろ (\ _)
    {100, 0x1C, 0x1C}, // conversion
    {101, 0xF2, 0xF2}, // hiragana and katakana
    {102, 0x1D, 0x1D}, // no conversion
    {132, 0xDC, 0xDC}, // yen
};

// A run of neighbouring keys. It works because the virtual keys of digits and capital letters
// equal their ASCII values, so the characters themselves are the result.
struct CodeRange {
    uint32_t firstKeyCode;
    const char* keys; // virtual keys in key-code order
};

constexpr CodeRange kLetterRows[] = {
    {10, "1234567890"},
    {24, "QWERTYUIOP"},
    {38, "ASDFGHJKL"},
    {52, "ZXCVBNM"},
};

// A key that is the same on both layouts. Several key codes may share one virtual key: 50 and 62
// both give 0x10, so the two sides are not told apart.
struct FixedEntry {
    uint32_t keyCode;
    uint32_t key;
};

constexpr FixedEntry kFixedKeys[] = {
    {9, 0x1B}, {22, 0x08}, {23, 0x09}, {36, 0x0D}, {37, 0x11}, {50, 0x10}, {62, 0x10}, {63, 0x6A},
    {64, 0x12}, {65, 0x20}, {66, 0x14}, {77, 0x90}, {78, 0x91}, {79, 0x67}, {80, 0x68}, {81, 0x69},
    {82, 0x6D}, {83, 0x64}, {84, 0x65}, {85, 0x66}, {86, 0x6B}, {87, 0x61}, {88, 0x62}, {89, 0x63},
    {90, 0x60}, {91, 0x6E}, {95, 0x7A}, {96, 0x7B}, {104, 0x0D}, {105, 0x11}, {106, 0x6F}, {107, 0x2C},
    {108, 0x12}, {110, 0x24}, {111, 0x26}, {112, 0x21}, {113, 0x25}, {114, 0x27}, {115, 0x23},
    {116, 0x28}, {117, 0x22}, {118, 0x2D}, {119, 0x2E}, {127, 0x13}, {133, 0x5B}, {134, 0x5C},
    {135, 0x5D},
};

// Both symbols of a key lead to the same virtual key, and the layout decides which symbols belong
// together: ';' and ':' are both 0xBA on US, but 0xBB and 0xBA on JIS.
struct SymbolEntry {
    int symbol;
    uint32_t us;
    uint32_t jis;
};

// Symbols without a key code: the unshifted and the shifted symbol of each key.
constexpr SymbolEntry kSymbols[] = {
    {Qt::Key_Minus, 0xBD, 0xBD}, {Qt::Key_Equal, 0xBB, 0xBD}, {Qt::Key_BracketLeft, 0xDB, 0xDB},
    {Qt::Key_BracketRight, 0xDD, 0xDD}, {Qt::Key_Semicolon, 0xBA, 0xBB}, {Qt::Key_Apostrophe, 0xDE, 0x37},
    {Qt::Key_QuoteLeft, 0xC0, 0xC0}, {Qt::Key_Backslash, 0xDC, 0xE2}, {Qt::Key_Comma, 0xBC, 0xBC},
    {Qt::Key_Period, 0xBE, 0xBE}, {Qt::Key_Slash, 0xBF, 0xBF}, {Qt::Key_Exclam, 0x31, 0x31},
    {Qt::Key_At, 0x32, 0xC0}, {Qt::Key_NumberSign, 0x33, 0x33}, {Qt::Key_Dollar, 0x34, 0x34},
    {Qt::Key_Percent, 0x35, 0x35}, {Qt::Key_AsciiCircum, 0x36, 0xDE}, {Qt::Key_Ampersand, 0x37, 0x36},
    {Qt::Key_Asterisk, 0x38, 0xBA}, {Qt::Key_ParenLeft, 0x39, 0x38}, {Qt::Key_ParenRight, 0x30, 0x39},
    {Qt::Key_Underscore, 0xBD, 0xE2}, {Qt::Key_Plus, 0xBB, 0xBB}, {Qt::Key_Colon, 0xBA, 0xBA},
    {Qt::Key_QuoteDbl, 0xDE, 0x32}, {Qt::Key_Less, 0xBC, 0xBC}, {Qt::Key_Greater, 0xBE, 0xBE},
    {Qt::Key_Question, 0xBF, 0xBF}, {Qt::Key_AsciiTilde, 0xC0, 0xDE}, {Qt::Key_BraceLeft, 0xDB, 0xDD},
    {Qt::Key_BraceRight, 0xDD, 0xDD}, {Qt::Key_Bar, 0xDC, 0xDC}, {Qt::Key_yen, 0xDC, 0xDC},
    {Qt::Key_Escape, 0x1B, 0x1B}, {Qt::Key_Tab, 0x09, 0x09}, {Qt::Key_Backtab, 0x09, 0x09},
    {Qt::Key_Backspace, 0x08, 0x08}, {Qt::Key_Return, 0x0D, 0x0D}, {Qt::Key_Enter, 0x0D, 0x0D},
    {Qt::Key_Insert, 0x2D, 0x2D}, {Qt::Key_Delete, 0x2E, 0x2E}, {Qt::Key_Pause, 0x13, 0x13},
    {Qt::Key_Print, 0x2C, 0x2C}, {Qt::Key_Home, 0x24, 0x24}, {Qt::Key_End, 0x23, 0x23},
    {Qt::Key_Left, 0x25, 0x25}, {Qt::Key_Up, 0x26, 0x26}, {Qt::Key_Right, 0x27, 0x27},
    {Qt::Key_Down, 0x28, 0x28}, {Qt::Key_PageUp, 0x21, 0x21}, {Qt::Key_PageDown, 0x22, 0x22},
    {Qt::Key_Shift, 0x10, 0x10}, {Qt::Key_Control, 0x11, 0x11}, {Qt::Key_Alt, 0x12, 0x12},
    {Qt::Key_Menu, 0x5D, 0x5D}, {Qt::Key_Space, 0x20, 0x20}, {Qt::Key_CapsLock, 0x14, 0x14},
};

// Digits map from 0x60 up, so 7 gives 0x67. A result of 0 means the symbol has no code of its own
// on the keypad, and the caller goes on with the general lookup.
uint32_t keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x60 + static_cast<uint32_t>(qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    case Qt::Key_Enter: return 0x0D;
    default: return 0;
    }
}

} // namespace

// An explicit choice wins over the locale. The locale is not cached, so a change of it shows at
// the next call; with no application to ask, the answer is US.
KeyboardLayout keyboardLayout()
{
    if (chosenLayout)
        return *chosenLayout;
    if (QGuiApplication::instance()) {
        if (QInputMethod* method = QGuiApplication::inputMethod())
            return method->locale().language() == QLocale::Japanese ? KeyboardLayout::Jis : KeyboardLayout::Us;
    }
    return KeyboardLayout::Us;
}

void setKeyboardLayout(KeyboardLayout layout) { chosenLayout = layout; }

// No key code stands in more than one of these tables or ranges, so the order of the lookups does
// not matter. A new entry must keep that, or the earlier table hides it.
uint32_t virtualKeyFromKeyCode(uint32_t keyCode, KeyboardLayout layout)
{
    for (const auto& e : kLayoutKeys)
        if (e.keyCode == keyCode)
            return layout == KeyboardLayout::Jis ? e.jis : e.us;
    for (const auto& row : kLetterRows) {
        const std::string_view keys(row.keys);
        // Key code 40 falls in the row that starts at 38, position 2, 'D': the result is 0x44.
        if (keyCode >= row.firstKeyCode && keyCode < row.firstKeyCode + keys.size())
            return static_cast<uint32_t>(keys[keyCode - row.firstKeyCode]);
    }
    // Key code 70 gives 0x73. F11 and F12 do not continue this run; they are in kFixedKeys.
    if (keyCode >= 67 && keyCode <= 76)
        return 0x70 + (keyCode - 67); // F1 to F10
    for (const auto& e : kFixedKeys)
        if (e.keyCode == keyCode)
            return e.key;
    return 0;
}

uint32_t virtualKeyFromSymbol(int qtKey, bool keypad, KeyboardLayout layout)
{
    // Asked first, because the same symbol means another key here: 5 is 0x65 on the keypad and
    // 0x35 elsewhere. Symbols such as Home fall through to the table below.
    if (keypad) {
        if (uint32_t key = keypadKey(qtKey))
            return key;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + static_cast<uint32_t>(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x30 + static_cast<uint32_t>(qtKey - Qt::Key_0);
    // Contiguous in both numberings: F24 gives 0x70 + 23 = 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
    for (const auto& e : kSymbols)
        if (e.symbol == qtKey)
            return layout == KeyboardLayout::Jis ? e.jis : e.us;
    return 0;
}

bool isKeyDown(uint32_t virtualKey) { return virtualKey < keysDown.size() && keysDown[virtualKey]; }

// Only 0x10 to 0x12 are asked of the desktop; other keys, or a call without an application, use
// the recorded state. The answer is not written back, so isKeyDown may still say otherwise
// afterwards.
bool queryKeyDown(uint32_t virtualKey)
{
    if (QGuiApplication::instance() && virtualKey >= 0x10 && virtualKey <= 0x12) {
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        return m & (virtualKey == 0x10 ? Qt::ShiftModifier : virtualKey == 0x11 ? Qt::ControlModifier : Qt::AltModifier);
    }
    return isKeyDown(virtualKey);
}

// Codes of 256 and above are ignored here and read as up in isKeyDown.
void noteKey(uint32_t virtualKey, bool down)
{
    if (virtualKey < keysDown.size())
        keysDown[virtualKey] = down;
}

} // namespace Platform
