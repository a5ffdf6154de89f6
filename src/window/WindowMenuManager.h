#pragma once
// The main window's menu bar: five menus (File, Edit, Display, Setting, Etc) whose items may
// carry enable, check and caption handlers evaluated whenever a menu of the bar opens, and
// item lists rebuilt from a function each time. Its items are also keyboard commands of the
// shortcut table; a language switch builds the menus again and keeps the keys the user set.
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "window/Menu.h"

class QMenuBar;

namespace Platform {
class TopWindow;
}

namespace Window {

class WindowMenuManager;

class WindowMenu : public BaseMenu {
public:
    struct ItemList {
        QMenu* menu = nullptr;
        RootMenu* root = nullptr;
        int32_t first = 0;
        int32_t count = 0;
        std::function<std::vector<std::u16string>()> list;
        bool frozen = false;

        // Rebuilds the items from the list function; numbered: "&1 text", "&2 text", ...
        void updateItemList(bool numbered);
        // Registers each item as a keyboard command under the menu's caption, then freezes.
        void registerShortcuts(WindowMenuManager& manager, WindowMenu& mainMenu);
    };

    WindowMenu(WindowMenuManager& bar, int32_t position, std::u16string caption);

    void deleteMenuItems();
    void updateCaption();
    // The caption as shown, ":" and the item's text as shown (without its key text).
    std::u16string getCommandName(const MenuItem& item) const;
    // The item as a keyboard command that runs it through the bar.
    void registerShortcut(const MenuItem& item, int32_t defaultCode);
    // The untranslated name of an item inserted with insertItem (for keeping keys across
    // a language switch).
    MenuItem insertItem(const std::u16string& text, std::function<void()> function);
    // The same for an item a submenu of this menu inserted itself.
    void setUntranslated(const MenuItem& item, const std::u16string& text) { untranslated[item.id] = text; }

    static void setItemKeyText(QWidget* menu, int32_t id, const std::u16string& keyText);
    static void setItemText(QWidget* menu, int32_t id, const std::u16string& caption);
    static QAction* findAction(QWidget* menu, int32_t id);

    const std::u16string caption;
    const int32_t position;

private:
    WindowMenuManager& manager;
    std::unordered_map<int32_t, std::u16string> untranslated;
};

class WindowMenuManager : public RootMenu {
public:
    enum MenuIndex { kFile = 0, kEdit, kDisplay, kSetting, kEtc, kMenuCount };

    WindowMenuManager();
    ~WindowMenuManager() override;

    WindowMenu& menu(int32_t index) { return *menus.at(static_cast<size_t>(index)); }
    QMenuBar* bar() const;
    // Puts the bar over the window's client area (the main window).
    void setWindowMenu(Platform::TopWindow& window);

    void setEnableHandler(const MenuItem& item, std::function<bool()> handler);
    void setCheckHandler(const MenuItem& item, std::function<bool()> handler);
    void setCaptionHandler(const MenuItem& item, std::function<const std::u16string*()> handler);
    WindowMenu::ItemList& addItemList(BaseMenu& submenu, int32_t count, std::function<void(int32_t index)> select,
        std::function<std::vector<std::u16string>()> list);
    // Evaluates every handler and rebuilds every item list (each time a menu of the bar opens).
    void refreshMenuState();
    // Greys or enables the five menus of the bar (their titles), as a lock on the window's input does.
    void setTopMenusEnabled(bool enabled);

    // Fills the five menus; run at start and again after each language switch.
    std::function<void(WindowMenuManager&)> buildMenus;
    // Menus and shortcut commands again in the new language; the user's keys stay.
    void languageChanged();

    // Untranslated names of registered menu commands, by command id.
    std::unordered_map<int32_t, std::u16string> commandKeys;

private:
    // The window that shows the bar owns it from then on.
    QPointer<QMenuBar> menuBar;
    std::array<std::unique_ptr<WindowMenu>, kMenuCount> menus;
    std::unordered_map<int32_t, std::function<bool()>> enableHandlers, checkHandlers;
    std::unordered_map<int32_t, std::function<const std::u16string*()>> captionHandlers;
    std::vector<std::unique_ptr<WindowMenu::ItemList>> itemLists;
};

} // namespace Window
