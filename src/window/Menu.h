#pragma once
// The program's menus over Qt's: a menu appends text items whose command is a function,
// separators and submenus. A root menu owns the command table of itself and every submenu
// below it; commands are found by the action chosen (its 32-bit id), never by a 16-bit
// message id. A popup menu is built, shown once at the pointer and destroyed; the chosen
// command runs before show returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "edit/MenuTarget.h"
#include "platform/ui/PopupMenu.h"

class QAction;
class QMenu;
class QWidget;

namespace Window {

class RootMenu;

struct MenuItem {
    QWidget* menu = nullptr;
    QAction* action = nullptr;
    int32_t id = 0;
};

class BaseMenu {
public:
    // A submenu appended at the end of the parent under the (translated) caption.
    BaseMenu(BaseMenu& parent, const std::u16string& caption);
    virtual ~BaseMenu();
    BaseMenu(const BaseMenu&) = delete;
    BaseMenu& operator=(const BaseMenu&) = delete;

    MenuItem insertItem(const std::u16string& text, std::function<void()> function);
    int32_t addCommand(std::function<void()> function);
    void insertSeparator();
    // A submenu appended at the end under the (translated) caption, owned by this menu: it
    // lives as long as the menu, so a builder may hand it out after its own scope ended.
    BaseMenu& addSubMenu(const std::u16string& caption);
    // Takes every item out, the submenus made here with their widgets (deferred: this may
    // run from one of the items' commands).
    void clearItems();
    int32_t findSubMenuPosition(const QMenu* submenu) const;
    void setRadioStyle(const MenuItem& item);
    static void setChecked(const MenuItem& item, bool checked);
    static void setEnabled(const MenuItem& item, bool enabled);
    static bool isEnabled(const MenuItem& item);
    // This submenu's own entry in the menu that holds it (empty for a root menu).
    MenuItem entryItem() const;

    QWidget* widget() const { return menu; }
    RootMenu& root() const { return *rootMenu; }

protected:
    BaseMenu(RootMenu* root, QWidget* menu);
    RootMenu* rootMenu;
    QWidget* menu;
    QWidget* parentMenu = nullptr;

private:
    std::vector<std::unique_ptr<BaseMenu>> children;
};

class RootMenu : public BaseMenu {
public:
    static constexpr int32_t kFirstCommand = 40000;

    // Runs a command of this root; a missing id or an empty function does nothing. True when
    // a function ran.
    bool runCommand(int32_t id);
    // The same for a command the user chose from the menu bar: what it throws is shown and
    // the program goes on.
    void runChosenCommand(int32_t id);
    bool hasCommand(int32_t id) const { return commands.count(id) != 0; }
    int32_t commandCount() const { return static_cast<int32_t>(commands.size()); }
    // Whether chosen actions run their command themselves (the bar) or are returned (popups).
    bool runsOnTrigger() const { return triggers; }

protected:
    RootMenu(QWidget* menu, bool runsOnTrigger);

private:
    friend class BaseMenu;
    std::unordered_map<int32_t, std::function<void()>> commands;
    bool triggers;
};

class PopupMenu : public RootMenu {
public:
    PopupMenu();
    ~PopupMenu() override;

    // Shows the menu at the pointer as every popup of the program shows (see
    // Platform::runPopup): the on-close function runs first, then the chosen command.
    // Automation runs never open it (nobody could choose).
    void show(std::function<void()> onClose = {});

    // Set while a popup menu (this kind or one made as a list of entries) is open and while
    // its command runs; the desktop point where the last one opened.
    static bool active();
    struct Point {
        int32_t x = 0, y = 0;
    };
    static Point point();

private:
    std::unique_ptr<QMenu> owned;
};

// A menu seen through the builders' menu interface: items, submenus and marks go into the
// menu; the targets of the submenus made here live as long as this one.
class BaseMenuTarget : public Edit::MenuTarget {
public:
    explicit BaseMenuTarget(BaseMenu& menu) : menu(menu) {}
    int insertItem(const std::u16string& text, std::function<void()> action) override;
    void insertSeparator() override;
    void enableItem(int item, bool enable) override;
    Edit::MenuTarget& insertSubMenu(const std::u16string& caption) override;
    void setRadioCheck(int item, bool checked) override;
    void setEntryRadioCheck(bool checked) override;

private:
    BaseMenu& menu;
    std::unordered_map<int, MenuItem> items;
    std::vector<std::unique_ptr<BaseMenuTarget>> children;
};

// The entries of a built popup as the platform's popup list (texts, separators, checks,
// enabled states and submenus as shown); each action runs the popup's command, and keeps the
// popup alive for it.
std::vector<Platform::PopupEntry> popupEntries(const std::shared_ptr<PopupMenu>& popup);

// The translated text of a menu text (the "Menu" table) while a language is active.
std::u16string menuText(const std::u16string& text);
// A name from outside (a file, a project) shown as it is: each "&" doubled, which would
// otherwise mark a mnemonic.
std::u16string menuLiteral(const std::u16string& text);

} // namespace Window
