/*
 * Builds the menu bar on Qt menus and keeps its items tied to command ids, which link a QAction to
 * its handlers, its keyboard shortcut and its untranslated name. Opening one of the bar's menus
 * first closes a field being edited, then runs the handlers and rebuilds the item lists, so items
 * are brought up to date only at that moment. The shortcut service calls back into the manager
 * through two hooks that are set in the constructor and cleared in the destructor. A language
 * change empties all the tables, lets buildMenus fill them again and carries the keys over by
 * untranslated name.
 */
#include "window/WindowMenuManager.h"

#include <QMenu>
#include <QAction>
#include <QMenuBar>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/TopWindow.h"
#include "system/Text.h"
#include "window/ShortcutService.h"
#include "window/WindowMouseService.h"

namespace Window {
namespace {

void finishTyping()
{
    // A value being typed into a field holds its undo step open until the field closes, as
    // a click elsewhere closes it. The bar takes no focus from the field, so the field is
    // closed here: the typed value is its own step before whatever the menu then runs, and
    // the menu's undo entries count it.
    auto* shortcuts = ShortcutService::get();
    if (shortcuts && shortcuts->editInProgress && shortcuts->editInProgress())
        if (auto* mouse = WindowMouseService::get())
            mouse->killFocus(nullptr);
}

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The dynamic property through which findAction recognises an action by its command id.
constexpr const char* kIdProperty = "tarvok2CommandId";

// In the order of MenuIndex. These texts are also the first half of the untranslated command
// names, so they serve as lookup keys as well as captions.
constexpr std::array<const char16_t*, WindowMenuManager::kMenuCount> kCaptions = {
    u"ファイル", u"編集", u"表示", u"設定", u"その他"};

// Without a tab, find returns npos and the whole text is kept.
std::u16string beforeTab(const std::u16string& text) { return text.substr(0, text.find(u'\t')); }

} // namespace

// Searches depth first through the submenus and returns the first match, or null.
QAction* WindowMenu::findAction(QWidget* menu, int32_t id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        // The validity test matters because a missing property would convert to 0 and match a
        // search for id 0.
        if (a->property(kIdProperty).isValid() && a->property(kIdProperty).toInt() == id)
            return a;
        if (a->menu())
            if (QAction* found = findAction(a->menu(), id))
                return found;
    }
    return nullptr;
}

// The key stands after a tab in the item's text, where Qt menus show it in the shortcut column.
// "Save\tF2" given "F3" becomes "Save\tF3"; an empty key text removes the tab too.
void WindowMenu::setItemKeyText(QWidget* menu, int32_t id, const std::u16string& keyText)
{
    QAction* a = findAction(menu, id);
    if (!a)
        return;
    std::u16string text = beforeTab(fromQString(a->text()));
    if (!keyText.empty())
        text += u"\t" + keyText;
    a->setText(toQString(text));
}

// Changes only the part before the tab, so the key text survives a new caption.
void WindowMenu::setItemText(QWidget* menu, int32_t id, const std::u16string& caption)
{
    QAction* a = findAction(menu, id);
    if (!a)
        return;
    const std::u16string old = fromQString(a->text());
    const size_t tab = old.find(u'\t');
    a->setText(toQString(caption + (tab == std::u16string::npos ? std::u16string() : old.substr(tab))));
}

WindowMenu::WindowMenu(WindowMenuManager& bar, int32_t pos, std::u16string text)
    : BaseMenu(bar, text), caption(std::move(text)), position(pos), manager(bar)
{
    // The lambda holds the bar by reference, so the manager has to outlive this menu. Typing is
    // finished before the refresh, because the handlers must see the state after that edit.
    QObject::connect(static_cast<QMenu*>(menu), &QMenu::aboutToShow, menu, [&bar] {
        // Opening a menu is the user's doing: a failure to bring it up to date is shown.
        Platform::userActionCall([&bar] {
            finishTyping();
            bar.refreshMenuState();
        });
    });
}

MenuItem WindowMenu::insertItem(const std::u16string& text, std::function<void()> function)
{
    MenuItem item = BaseMenu::insertItem(text, std::move(function));
    untranslated[item.id] = text;
    return item;
}

void WindowMenu::deleteMenuItems() { clearItems(); }

void WindowMenu::updateCaption() { static_cast<QMenu*>(menu)->setTitle(toQString(menuText(caption))); }

// An item "Save\tF2" in a menu shown as "File" gives "File:Save". If no action has the id, the
// part after the colon is empty.
std::u16string WindowMenu::getCommandName(const MenuItem& item) const
{
    QAction* a = findAction(menu, item.id);
    return menuText(caption) + u":" + (a ? beforeTab(fromQString(a->text())) : std::u16string());
}

void WindowMenu::registerShortcut(const MenuItem& item, int32_t defaultCode)
{
    auto it = untranslated.find(item.id);
    // Two names are kept for a command: the untranslated one here, which languageChanged matches
    // by, and the shown one in the shortcut table. An item without a recorded untranslated text
    // falls back to its shown name.
    manager.commandKeys[item.id] = caption + u":" + (it != untranslated.end() ? it->second : getCommandName(item));
    if (auto* shortcuts = ShortcutService::get())
        shortcuts->registerCommand(getCommandName(item), defaultCode, {}, item.menu, item.id);
}

void WindowMenu::ItemList::updateItemList(bool numbered)
{
    if (frozen || !menu)
        return;
    // actions() returns a copy of the list, so removing while looping is sound. deleteLater leaves
    // the object alive until control returns to the event loop, in case one of its signals is
    // still being delivered.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        a->deleteLater();
    }
    const std::vector<std::u16string> texts = list ? list() : std::vector<std::u16string>{};
    // No more items than ids reserved by addItemList; a negative count is taken as 0.
    const size_t n = std::min(texts.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i) {
        std::u16string text = menuLiteral(texts[i]);
        // The number goes on after menuLiteral, so its "&" still marks the mnemonic.
        if (numbered)
            text = u"&" + System::Utf8ToWide(std::to_string(i + 1)) + u" " + text;
        // The limit counts the number prefix as well.
        if (text.size() > 519)
            text.resize(519);
        const int32_t id = first + static_cast<int32_t>(i);
        auto* action = new QAction(toQString(text), menu);
        action->setProperty(kIdProperty, id);
        if (root)
            QObject::connect(action, &QAction::triggered, action, [r = root, id] { r->runChosenCommand(id); });
        menu->addAction(action);
    }
}

void WindowMenu::ItemList::registerShortcuts(WindowMenuManager& manager, WindowMenu& mainMenu)
{
    // Filled without numbers, then frozen: later refreshes skip the list, so its items keep
    // matching the names and ids registered below.
    updateItemList(false);
    frozen = true;
    const std::vector<std::u16string> texts = list ? list() : std::vector<std::u16string>{};
    for (size_t i = 0; i < texts.size() && i < static_cast<size_t>(count); ++i) {
        const int32_t id = first + static_cast<int32_t>(i);
        manager.commandKeys[id] = mainMenu.caption + u":" + texts[i];
        if (auto* shortcuts = ShortcutService::get())
            shortcuts->registerCommand(menuText(mainMenu.caption) + u":" + texts[i], 0, {}, menu, id);
    }
}

WindowMenuManager::WindowMenuManager() : RootMenu(nullptr, true), menuBar(new QMenuBar())
{
    // Set before the menus are constructed with this manager. The name is qualified because the
    // method menu(int32_t) of this class hides the field.
    BaseMenu::menu = menuBar.data();
    for (int32_t i = 0; i < kMenuCount; ++i)
        menus[static_cast<size_t>(i)] = std::make_unique<WindowMenu>(*this, i, kCaptions[static_cast<size_t>(i)]);
    if (auto* shortcuts = ShortcutService::get()) {
        // Menu commands of the keyboard run through the bar's table and show their key in the menu.
        shortcuts->runMenuCommand = [this](void*, int32_t id) { return runCommand(id); };
        shortcuts->showKeyText = [](void* m, int32_t id, const std::u16string& key) {
            WindowMenu::setItemKeyText(static_cast<QWidget*>(m), id, key);
        };
    }
}

WindowMenuManager::~WindowMenuManager()
{
    // runMenuCommand captures this manager, so the hooks must not stay in the service after it is
    // gone.
    if (auto* shortcuts = ShortcutService::get()) {
        shortcuts->runMenuCommand = nullptr;
        shortcuts->showKeyText = nullptr;
    }
    // The lists hold plain pointers to menus, so they go first.
    itemLists.clear();
    for (auto& m : menus)
        m.reset();
    // The QPointer reads null if the window that took the bar has already deleted it, which
    // prevents a second delete.
    if (menuBar) {
        if (menuBar->parentWidget())
            menuBar->hide();
        delete menuBar.data();
    }
}

QMenuBar* WindowMenuManager::bar() const { return menuBar.data(); }

void WindowMenuManager::setTopMenusEnabled(bool enabled)
{
    if (!menuBar)
        return;
    const QList<QAction*> titles = menuBar->actions();
    for (qsizetype i = 0; i < titles.size() && i < kMenuCount; ++i)
        titles[i]->setEnabled(enabled);
    menuBar->update();
}

void WindowMenuManager::setWindowMenu(Platform::TopWindow& window) { window.setMenuBar(menuBar.data()); }

void WindowMenuManager::setEnableHandler(const MenuItem& item, std::function<bool()> handler)
{
    // emplace keeps an existing entry: a second handler for the same id is ignored until
    // languageChanged clears the table. The check and caption handlers behave alike.
    enableHandlers.emplace(item.id, std::move(handler));
}

void WindowMenuManager::setCheckHandler(const MenuItem& item, std::function<bool()> handler)
{
    checkHandlers.emplace(item.id, std::move(handler));
}

void WindowMenuManager::setCaptionHandler(const MenuItem& item, std::function<const std::u16string*()> handler)
{
    captionHandlers.emplace(item.id, std::move(handler));
}

// Reserves one command per possible item; the items themselves appear when updateItemList runs. It
// numbers them from first upwards, so the ids handed out here have to be consecutive: with first =
// 100, the third item has id 102 and calls select(2). The returned reference stays valid as more
// lists are added, but not past languageChanged.
WindowMenu::ItemList& WindowMenuManager::addItemList(BaseMenu& submenu, int32_t count,
    std::function<void(int32_t index)> select, std::function<std::vector<std::u16string>()> list)
{
    auto entry = std::make_unique<WindowMenu::ItemList>();
    entry->menu = static_cast<QMenu*>(submenu.widget());
    entry->count = count;
    entry->list = std::move(list);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = addCommand([select, i] {
            if (select)
                select(i);
        });
        if (i == 0)
            entry->first = id;
    }
    entry->root = this;
    itemLists.push_back(std::move(entry));
    return *itemLists.back();
}

void WindowMenuManager::refreshMenuState()
{
    QWidget* root = menuBar.data();
    for (auto& [id, handler] : enableHandlers)
        if (QAction* a = WindowMenu::findAction(root, id))
            a->setEnabled(handler());
    for (auto& [id, handler] : checkHandlers)
        if (QAction* a = WindowMenu::findAction(root, id)) {
            // Qt ignores setChecked on an action that is not checkable, so this comes first.
            a->setCheckable(true);
            a->setChecked(handler());
        }
    // A null result leaves the item's text as it is.
    for (auto& [id, handler] : captionHandlers)
        if (const std::u16string* text = handler())
            WindowMenu::setItemText(root, id, *text);
    for (auto& list : itemLists)
        list->updateItemList(true);
}

// Say a command registers with code 83 and the user has set 70. The 70 is saved under the
// untranslated name, the rebuild registers 83 again, and the last loop finds 70 by that name,
// takes it from any other command and puts it back. The ids serve only to reach the name on either
// side of the rebuild.
void WindowMenuManager::languageChanged()
{
    auto* shortcuts = ShortcutService::get();
    // The keys now on the menu commands, by their names in no language.
    std::unordered_map<std::u16string, int32_t> keys;
    if (shortcuts)
        for (const Shortcut& s : shortcuts->commands())
            if (s.menu) {
                auto it = commandKeys.find(s.commandId);
                // A code of 0 is saved too, so a key the user removed does not return with the
                // default.
                if (it != commandKeys.end())
                    keys[it->second] = s.code;
            }
    for (auto& m : menus)
        m->deleteMenuItems();
    // Only menu commands are dropped, and only after their keys were saved; buildMenus registers
    // them afresh.
    if (shortcuts)
        shortcuts->removeCommands([](const Shortcut& s) { return s.menu != nullptr; });
    // Emptied before buildMenus, since emplace would otherwise keep an old handler for an id used
    // again.
    enableHandlers.clear();
    checkHandlers.clear();
    captionHandlers.clear();
    itemLists.clear();
    commandKeys.clear();
    for (auto& m : menus)
        m->updateCaption();
    if (buildMenus)
        buildMenus(*this);
    if (!shortcuts)
        return;
    for (Shortcut& s : shortcuts->commands()) {
        if (!s.menu)
            continue;
        auto name = commandKeys.find(s.commandId);
        if (name == commandKeys.end())
            continue;
        auto key = keys.find(name->second);
        if (key == keys.end() || key->second == s.code)
            continue;
        // A key belongs to one command at a time, so any other holder, menu command or not, loses
        // it. Code 0 means no key and needs no such clearing.
        if (key->second != 0)
            for (Shortcut& other : shortcuts->commands())
                if (&other != &s && other.code == key->second)
                    other.code = 0;
        s.code = key->second;
        if (shortcuts->showKeyText)
            shortcuts->showKeyText(s.menu, s.commandId, Shortcut::getCodeName(s.code));
    }
}

} // namespace Window
