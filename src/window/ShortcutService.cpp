/*
 * Maps key presses to commands and keeps the keys the user changed. The constructor merges key
 * names from the settings and reads the saved codes, so that registerCommand can give a command
 * its saved code or else its default. execute builds a code from the key and the modifiers held,
 * looks it up in the list and runs the menu command or the function. save writes back the entries
 * whose code differs from the default.
 */
#include "window/ShortcutService.h"

#include <exception>
#include <string>

#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/StartupTables.h"
#include "system/Text.h"
#include "window/WindowMouseService.h"

namespace Window {
namespace {

// The names of the keys, starting from the program's table; the settings may rename them.
std::unordered_map<int32_t, std::u16string>& keyNames()
{
    // Built on the first call and shared, so a name changed by the constructor shows in later
    // getCodeName calls.
    static std::unordered_map<int32_t, std::u16string> names(
        System::StartupTables::keyNames.begin(), System::StartupTables::keyNames.end());
    return names;
}

bool safeName(const std::u16string& name) { return name.find_first_of(u"\r\n]") == std::u16string::npos; }

} // namespace

// A code with modifier bits is above 0xfff and gives false, as do 0 and negative values.
bool Shortcut::hasKeyName(int32_t key) { return key > 0 && key <= 0xfff && keyNames().count(key) != 0; }

std::u16string Shortcut::getCodeName(int32_t code)
{
    // 0 stands for "no key", a normal state of a command, so it gives an empty text without the
    // warning below.
    if (code == 0)
        return {};
    const auto& names = keyNames();
    // The mask drops the modifier bits: 0x6041 looks up 0x041, and the bits 0x4000 and 0x2000 then
    // put "Ctrl+Shift+" before that name.
    auto it = names.find(code & 0xfff);
    if (it == names.end()) {
        System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", static_cast<unsigned>(code));
        return {};
    }
    std::u16string text;
    if (code & kCtrl)
        text += u"Ctrl+";
    if (code & kShift)
        text += u"Shift+";
    if (code & kAlt)
        text += u"Alt+";
    return text + it->second;
}

ShortcutService::ShortcutService(std::u16string filePath) : path(std::move(filePath))
{
    if (auto* settings = Setting::SettingService::get()) {
        for (auto& [key, value] : settings->keyCode().keyMap()) {
            int32_t number = 0;
            try {
                const std::u16string name = value.toString();
                number = std::stoi(key);
                // stoi also accepts "065" or "65x" as 65; comparing the number's text with the key
                // skips such entries. An empty name is skipped too, so the built-in name stays.
                if (!name.empty() && std::to_string(number) == key)
                    keyNames()[number & 0xfff] = name;
            } catch (const std::exception&) {
                // An entry that does not read is skipped.
            }
        }
    }
    load();
}

void ShortcutService::load()
{
    System::IniFile file;
    try {
        file.loadFile(path);
    } catch (const std::exception&) {
        return; // a missing file: every command keeps its default
    }
    try {
        // Sections are read from index 0 up, and the first missing index ends the loop, so the
        // numbering in the file must have no gap.
        for (int i = 0;; ++i) {
            System::IniFile::SectionRef section = file.getIndexedSection("shortcut", i);
            if (!section.exists())
                break;
            const std::u16string name = section.getValue("name").toString();
            const int32_t code = section.getValue("code").toInt();
            // emplace keeps the first code when a name occurs twice.
            saved.emplace(name, code);
        }
    } catch (const std::exception&) {
        // The exception builder logged it; the codes read so far stay.
    }
}

// Returns a pointer into the list's own storage: it holds only until commands are added or
// removed. Code 0 matches nothing, so commands without a key are not found here.
Shortcut* ShortcutService::find(int32_t code)
{
    if (code == 0)
        return nullptr;
    for (Shortcut& s : list)
        if (s.code == code)
            return &s;
    return nullptr;
}

void ShortcutService::registerCommand(const std::u16string& name, int32_t defaultCode, std::function<void()> function,
    void* menu, int32_t commandId)
{
    if (!safeName(name)) {
        // Only for the log: line breaks become spaces so that the warning stays on one line.
        std::u16string shown = name;
        for (char16_t& c : shown)
            if (c == u'\r' || c == u'\n')
                c = u' ';
        System::Log::warnWide("Window::ShortcutService::registerCommand",
            u"shortcut name refused (line break or \"]\"): " + shown);
        return;
    }
    int32_t code = defaultCode;
    // A saved code wins over a command registered earlier: if that one holds 0x70 and this name
    // was saved with 0x70, the earlier one drops to 0. A mere default does not push anyone out; if
    // its key is taken, the new command starts with 0.
    if (auto it = saved.find(name); it != saved.end()) {
        code = it->second;
        if (Shortcut* holder = find(code))
            holder->code = 0;
    } else if (find(defaultCode)) {
        code = 0;
    }
    if (menu && showKeyText)
        showKeyText(menu, commandId, Shortcut::getCodeName(code));
    list.push_back({name, code, defaultCode, std::move(function), menu, commandId});
}

int32_t ShortcutService::codeWithModifiers(uint32_t virtualKey) const
{
    int32_t code = static_cast<int32_t>(virtualKey & 0xfff);
    if (Platform::isKeyDown(Platform::VirtualKey::kControl))
        code |= Shortcut::kCtrl;
    if (Platform::isKeyDown(Platform::VirtualKey::kShift))
        code |= Shortcut::kShift;
    if (Platform::isKeyDown(Platform::VirtualKey::kMenu))
        code |= Shortcut::kAlt;
    return code;
}

bool ShortcutService::execute(uint32_t virtualKey)
{
    int32_t code = codeWithModifiers(virtualKey);
    Shortcut* command = find(code);
    if (!command) {
        // Ctrl and Shift may fall away, Alt never does.
        code &= 0x1fff;
        // 0x1fff keeps the key and the Alt bit: 0x6041 is tried again as 0x0041, but 0x5041 as
        // 0x1041.
        if (code == 0 || !(command = find(code)))
            return false;
    }
    // A matching command ends a mouse press under way, cancels an armed drag and restores the
    // default cursor. This comes before the edit check, so it happens even when an edit then keeps
    // the command from running.
    if (auto* mouse = WindowMouseService::get()) {
        if (WindowMouse* p = mouse->pressedObject) {
            p->pressed = false;
            if (mouse->dragArmed) {
                mouse->dragArmed = false;
                p->onDragCancel();
            }
        }
        mouse->currentCursor = mouse->defaultCursor;
        mouse->updateWindowCursor();
    }
    if (editInProgress && editInProgress())
        return false;
    // A command whose menu item is gone from the bar's table (or holds nothing to run)
    // falls back to its own function; with none the key ran nothing and is not taken.
    if (command->menu && runMenuCommand && runMenuCommand(command->menu, command->commandId))
        return true;
    // A copy: the command may change the list.
    std::function<void()> run = command->function;
    if (!run) {
        System::Log::warnWide("Window::ShortcutService::execute",
            command->menu ? u"shortcut command not in the menu's command table: " + command->name
                          : u"shortcut command has no menu item or function: " + command->name);
        return false;
    }
    run();
    return true;
}

// Identifies the command by its default code wherever the user moved it: with default 0x70 moved
// to 0x71, pressing 0x71 gives 0x70. Unlike execute, it does not retry without Ctrl and Shift.
int32_t ShortcutService::findByKeyState(uint32_t virtualKey)
{
    Shortcut* command = find(codeWithModifiers(virtualKey));
    return command ? command->defaultCode : 0;
}

void ShortcutService::removeCommands(const std::function<bool(const Shortcut&)>& predicate)
{
    std::erase_if(list, predicate);
}

bool ShortcutService::save()
{
    std::string text;
    int n = 0;
    for (const Shortcut& s : list) {
        // A command that lost its key has code 0 and is written when its default is not 0, so it
        // stays without a key after the next load.
        if (s.code == s.defaultCode)
            continue;
        // n counts only the sections written, not the commands passed over, which gives load the
        // unbroken numbering it needs.
        text += "[shortcut." + std::to_string(n++) + "]\r\n";
        text += "name=" + System::WideToUtf8(s.name) + "\r\n";
        text += "code=" + std::to_string(s.code) + "\r\n";
    }
    const std::u16string expanded = System::FileName::expand(path);
    System::Log::verboseWide("System::IniFile::Save::Save", u"saveFile : " + expanded);
    try {
        System::File file;
        file.open(expanded, System::File::kWrite);
        file.write(text);
        file.commit();
        return true;
    } catch (const std::exception& e) {
        System::Log::error("Window::ShortcutService::save", "keyboard.ini was not written; the old file stays. %s",
            e.what());
        return false;
    }
}

} // namespace Window
