#pragma once
// The keyboard commands: one entry per command with its name, its current and default key
// codes and what it runs. Key codes hold the virtual key in bits 0-11 and 0x1000 Alt,
// 0x2000 Shift, 0x4000 Ctrl. The user's changes live in keyboard.ini, which holds only the
// commands whose key differs from the default.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/Service.h"

namespace Window {

struct Shortcut {
    static constexpr int32_t kAlt = 0x1000, kShift = 0x2000, kCtrl = 0x4000;

    std::u16string name;
    int32_t code = 0;
    int32_t defaultCode = 0;
    std::function<void()> function;
    void* menu = nullptr;
    int32_t commandId = 0;

    // "Ctrl+", "Shift+", "Alt+" and the key's name; empty (with a warning) for a key
    // without a name.
    static std::u16string getCodeName(int32_t code);
    // Whether the key (a virtual key without modifiers) has a name in the key table.
    static bool hasKeyName(int32_t key);
};

class ShortcutService : public System::Service<ShortcutService> {
public:
    // The file read at start and written by save; tests point it elsewhere.
    explicit ShortcutService(std::u16string path = u"%AppData%/keyboard.ini");

    // A name that could break keyboard.ini (CR, LF, "]") is refused with a warning.
    void registerCommand(const std::u16string& name, int32_t defaultCode, std::function<void()> function,
        void* menu = nullptr, int32_t commandId = 0);
    Shortcut* find(int32_t code);
    // Runs the command of a key press; true when one ran.
    bool execute(uint32_t virtualKey);
    // The default code of the command on the key with the modifiers now held, or 0.
    int32_t findByKeyState(uint32_t virtualKey);
    void removeCommands(const std::function<bool(const Shortcut&)>& predicate);
    // Writes the commands whose key is not the default, through a temporary file; false
    // (with an error logged) when it could not, the old file then stays.
    bool save();

    std::vector<Shortcut>& commands() { return list; }
    const std::unordered_map<std::u16string, int32_t>& savedCodes() const { return saved; }

    // What the program binds: whether an edit is under way (no command then), how a menu
    // command runs (by its id), and cancelling a mouse press.
    std::function<bool()> editInProgress;
    std::function<bool(void* menu, int32_t commandId)> runMenuCommand;
    std::function<void(void* menu, int32_t commandId, const std::u16string& keyText)> showKeyText;

private:
    void load();
    int32_t codeWithModifiers(uint32_t virtualKey) const;

    std::u16string path;
    std::vector<Shortcut> list;
    std::unordered_map<std::u16string, int32_t> saved;
};

} // namespace Window
