// The keyboard command table and keyboard.ini.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/KeyMap.h"
#include "system/LogCapture.h"
#include "system/SettingsTempFolder.h"
#include "window/ShortcutService.h"
#include "window/WindowMenuManager.h"

using Window::Shortcut;
using Window::ShortcutService;

namespace {

// Modifier keys held for the length of a scope.
struct Held {
    explicit Held(std::initializer_list<uint32_t> keys) : keys(keys)
    {
        // Shift, Ctrl and Alt are released first, since the key state is shared by the process and
        // a modifier left down by earlier code would change the lookup.
        for (uint32_t k : {0x10u, 0x11u, 0x12u})
            Platform::noteKey(k, false);
        for (uint32_t k : keys)
            Platform::noteKey(k, true);
    }
    ~Held()
    {
        // Releases just the keys this object pressed. It does not restore what was down before, so
        // nested Held objects would disturb each other.
        for (uint32_t k : keys)
            Platform::noteKey(k, false);
    }
    // A copy, because the array behind the initializer_list is gone once construction has
    // finished, while the destructor still needs the keys.
    std::vector<uint32_t> keys;
};

} // namespace

// The high bits carry the modifiers and the low ones the key: 0x6053 is 0x4000 (Ctrl) plus 0x2000
// (Shift) plus 0x53 (S), and 0x1000 is Alt. A code without a key shows its modifiers alone, but an
// unknown key gives an empty name and one log line with the code as eight hex digits.
TEST(ShortcutTest, CodeNamesShowModifiersThenTheKey)
{
    EXPECT_EQ(Shortcut::getCodeName(0x6053), u"Ctrl+Shift+S");
    EXPECT_EQ(Shortcut::getCodeName(0x1070), u"Alt+F1");
    EXPECT_EQ(Shortcut::getCodeName(0x4000), u"Ctrl+");
    EXPECT_EQ(Shortcut::getCodeName(0x0026), u"\u2191");
    EXPECT_EQ(Shortcut::getCodeName(0x0067), u"7 (NumPad)");
    LogCapture log;
    EXPECT_EQ(Shortcut::getCodeName(0x4FFF), u"");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("00004fff"), std::string::npos);
}

// The saved code 16462 is 0x404E, Ctrl+N, which File:New has by default. File:New registers first
// and takes it; File:Save then arrives with a saved key and takes it over, leaving File:New at 0.
// Defaults have no such right: the second command with 0x405A gets 0.
TEST(ShortcutTest, LoadingStopsAtTheFirstMissingIndexAndASavedKeyMovesFromItsHolder)
{
    SettingsTempFolder folder;
    folder.write("keyboard.ini",
        "[shortcut.0]\r\nname=File:Save\r\ncode=16462\r\n[shortcut.2]\r\nname=Edit:Undo\r\ncode=1\r\n");
    ShortcutService table(folder.widePath("keyboard.ini"));
    EXPECT_EQ(table.savedCodes().size(), 1u);
    table.registerCommand(u"File:New", 0x404E, [] {});
    table.registerCommand(u"File:Save", 0x4053, [] {});
    table.registerCommand(u"Edit:Undo", 0x405A, [] {});
    table.registerCommand(u"Edit:Undo again", 0x405A, [] {});
    EXPECT_EQ(table.commands()[0].code, 0);       // Ctrl+N went to the saved command
    EXPECT_EQ(table.commands()[1].code, 0x404E);
    EXPECT_EQ(table.commands()[2].code, 0x405A);  // index 2 was never read
    EXPECT_EQ(table.commands()[3].code, 0);       // the first holder keeps a shared default
}

TEST(ShortcutTest, AnUnboundModifiedKeyFallsBackToThePlainKeyButNeverDropsAlt)
{
    SettingsTempFolder folder;
    ShortcutService table(folder.widePath("keyboard.ini"));
    std::vector<std::string> ran;
    table.registerCommand(u"Delete", 0x2E, [&] { ran.push_back("delete"); });
    table.registerCommand(u"AltX", Shortcut::kAlt | 0x58, [&] { ran.push_back("altx"); });
    table.registerCommand(u"CtrlX", Shortcut::kCtrl | 0x58, [&] { ran.push_back("ctrlx"); });
    {
        // Nothing is bound to Shift+Delete, so the lookup drops Shift and finds the plain key.
        Held shift{0x10};
        EXPECT_TRUE(table.execute(0x2E));
    }
    {
        // Ctrl+Alt+X is unbound while Alt+X and Ctrl+X both exist. Alt must stay, so "altx" runs
        // and "ctrlx" does not.
        Held ctrlAlt{0x11, 0x12};
        EXPECT_TRUE(table.execute(0x58));
    }
    {
        // The fallback removes modifiers but never adds them: plain X finds neither of the two
        // bound forms.
        Held none{};
        EXPECT_FALSE(table.execute(0x58));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"delete", "altx"}));
    // During an open edit the key runs nothing.
    table.editInProgress = [] { return true; };
    {
        Held none{};
        EXPECT_FALSE(table.execute(0x2E));
    }
    EXPECT_EQ(ran.size(), 2u);
    // A text editor recognises the command by its default key.
    table.editInProgress = nullptr;
    Held ctrl{0x11};
    // Only the bare key is passed in; the Ctrl bit comes from the held modifiers.
    EXPECT_EQ(table.findByKeyState(0x58), Shortcut::kCtrl | 0x58);
}

// A key bound to a menu command runs it through the bar's table; a command id the table
// does not hold (or holds without a function) runs nothing, and the key is not taken.
TEST(ShortcutTest, AMenuKeyWhoseCommandIsNotInTheBarsTableRunsNothingAndIsNotTaken)
{
    SettingsTempFolder folder;
    // The holder publishes the table as the service, which is how registerShortcut() below reaches
    // it without being handed a table.
    System::ServiceHolder<ShortcutService> service(folder.widePath("keyboard.ini"));
    ShortcutService& table = *service;
    Window::WindowMenuManager bar;
    Window::WindowMenu& file = bar.menu(Window::WindowMenuManager::kFile);
    int saved = 0;
    file.registerShortcut(file.insertItem(u"保存", [&] { ++saved; }), Shortcut::kCtrl | 0x53);
    // This item is in the bar's table but has no function, the first way for a key to end up with
    // nothing to run.
    file.registerShortcut(file.insertItem(u"空", {}), Shortcut::kCtrl | 0x45);
    // The second way: the id 49999 belongs to no item of the bar, and the command brings no
    // function of its own.
    table.registerCommand(u"ファイル:消えた項目", Shortcut::kCtrl | 0x51, {}, file.widget(), 49999);
    Held ctrl{0x11};
    EXPECT_TRUE(table.execute(0x53));
    EXPECT_EQ(saved, 1);
    // Starts after the successful key, so the two lines counted below come from the two refused
    // ones.
    LogCapture log;
    EXPECT_FALSE(table.execute(0x45));
    EXPECT_FALSE(table.execute(0x51));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].text.find("消えた項目"), std::string::npos) << log.lines[1].text;
    // A command of its own still runs when its menu item is gone.
    int own = 0;
    table.registerCommand(u"ファイル:自前", Shortcut::kCtrl | 0x52, [&] { ++own; }, file.widget(), 49998);
    EXPECT_TRUE(table.execute(0x52));
    EXPECT_EQ(own, 1);
}

TEST(ShortcutTest, SavingWritesOnlyChangedKeysThroughATemporaryFile)
{
    SettingsTempFolder folder;
    {
        ShortcutService table(folder.widePath("keyboard.ini"));
        table.registerCommand(u"File:New", 0x404E, [] {});
        table.registerCommand(u"File:Save", 0x4053, [] {});
        // A closing bracket in the name gets the command refused, which leaves two commands and
        // keeps the indices used below at 0 and 1.
        table.registerCommand(u"Bad]name", 0x4041, [] {});
        EXPECT_EQ(table.commands().size(), 2u);
        ASSERT_TRUE(table.save());
        // Each key still equals its default, so there is nothing to write.
        EXPECT_EQ(folder.read("keyboard.ini"), "");
        table.commands()[1].code = 0x6053;
        // Zero means no key. It differs from the default and so has to be saved, or the default
        // would come back at the next start.
        table.commands()[0].code = 0;
        ASSERT_TRUE(table.save());
    }
    // 0x6053 is written in decimal as 24659. The sections are numbered without gaps, which matters
    // because loading stops at the first missing index.
    EXPECT_EQ(folder.read("keyboard.ini"),
        "[shortcut.0]\r\nname=File:New\r\ncode=0\r\n[shortcut.1]\r\nname=File:Save\r\ncode=24659\r\n");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root))
        files += entry.is_regular_file() ? 1 : 0;
    // Just keyboard.ini may remain; a leftover temporary file would make it two.
    EXPECT_EQ(files, 1u);
    ShortcutService again(folder.widePath("keyboard.ini"));
    again.registerCommand(u"File:New", 0x404E, [] {});
    again.registerCommand(u"File:Save", 0x4053, [] {});
    EXPECT_EQ(again.commands()[0].code, 0);
    EXPECT_EQ(again.commands()[1].code, 0x6053);
}

TEST(ShortcutTest, AFailedSaveKeepsWhatWasThereAndSaysSo)
{
    SettingsTempFolder folder;
    // Something that cannot be replaced stands where the file goes.
    folder.write("keyboard.ini/keep", "kept");
    ShortcutService table(folder.widePath("keyboard.ini"));
    table.registerCommand(u"File:New", 0x404E, [] {});
    // A changed key gives save() something to write; with defaults alone the failing path might
    // not be reached.
    table.commands()[0].code = 0;
    LogCapture log;
    EXPECT_FALSE(table.save());
    EXPECT_EQ(folder.read("keyboard.ini/keep"), "kept");
    bool reported = false;
    for (const auto& line : log.lines)
        reported = reported || (line.type == &System::Log::ERROR && line.text.find("keyboard.ini") != std::string::npos);
    EXPECT_TRUE(reported);
}
