/*
 * Builds Qt menus whose actions carry a number instead of a function; the function sits under that
 * number in a table held by the root menu and shared by its submenus. In a root that runs on
 * trigger, a chosen action looks its function up at once. A popup instead reads the number from
 * the action that was chosen and hands the call back to the platform, to be run after the menu has
 * closed. The same popup can also be turned into a plain list of entries that call into the same
 * table.
 */
#include "window/Menu.h"

#include <QActionGroup>
#include <QMenu>

#include "platform/ui/Application.h"
#include "platform/ui/TopWindow.h"
#include "system/TranslateService.h"

namespace Window {
namespace {

// The length is passed along, so the text needs no terminator.
QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Where a command's id travels with its action.
constexpr const char* kIdProperty = "tarvok2CommandId";

// The size of a submenu with nothing in it, about that of an empty popup on Windows.
constexpr int kEmptySubMenuWidth = 24, kEmptySubMenuHeight = 8;

} // namespace

std::u16string menuText(const std::u16string& text) { return Translate::translate(text); }

// "R&D" becomes "R&&D", which Qt shows as "R&D".
std::u16string menuLiteral(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out += c;
        if (c == u'&')
            out += u'&';
    }
    return out;
}

BaseMenu::BaseMenu(RootMenu* root, QWidget* m) : rootMenu(root), menu(m) {}

// The root pointer is taken over from the parent, so commands added at any depth land in one table
// and their ids differ across the whole tree.
BaseMenu::BaseMenu(BaseMenu& parent, const std::u16string& caption) : rootMenu(parent.rootMenu), parentMenu(parent.menu)
{
    // The parent widget owns the submenu; it goes with the menu that holds it.
    auto* sub = new QMenu(toQString(menuText(caption)), parent.menu);
    // An empty submenu (a history with no entry yet) opens as a small empty box. Shown at no
    // size at all, its window on X never shows again, even once entries have come into it.
    sub->setMinimumSize(kEmptySubMenuWidth, kEmptySubMenuHeight);
    parent.menu->addAction(sub->menuAction());
    menu = sub;
}

// No widget is deleted or touched here. A popup's QMenu is destroyed before the wrappers of its
// submenus, so their widget pointers may already be dangling at this point.
BaseMenu::~BaseMenu() = default;

// Ids follow the table's size: 40000, 40001 and so on. This relies on entries never being erased:
// with 40000 to 40002 present, erasing one would make the next id 40002 again, and emplace would
// keep the old function.
int32_t BaseMenu::addCommand(std::function<void()> function)
{
    RootMenu& r = *rootMenu;
    const int32_t id = RootMenu::kFirstCommand + r.commandCount();
    r.commands.emplace(id, std::move(function));
    return id;
}

MenuItem BaseMenu::insertItem(const std::u16string& text, std::function<void()> function)
{
    const int32_t id = addCommand(std::move(function));
    auto* action = new QAction(toQString(menuText(text)), menu);
    action->setProperty(kIdProperty, id);
    // A popup's actions stay unconnected because show runs the chosen command itself; a connection
    // would run it twice. The root is captured as a plain pointer and must outlive the action.
    if (rootMenu->runsOnTrigger()) {
        RootMenu* r = rootMenu;
        QObject::connect(action, &QAction::triggered, action, [r, id] { r->runChosenCommand(id); });
    }
    menu->addAction(action);
    return {menu, action, id};
}

void BaseMenu::insertSeparator()
{
    auto* action = new QAction(menu);
    action->setSeparator(true);
    menu->addAction(action);
}

BaseMenu& BaseMenu::addSubMenu(const std::u16string& caption)
{
    // The children are held by pointer, so references handed out earlier stay valid when the
    // vector grows.
    children.push_back(std::make_unique<BaseMenu>(*this, caption));
    return *children.back();
}

// References from addSubMenu end here. The commands stay in the root's table, which keeps the
// numbering of later ones free of clashes.
void BaseMenu::clearItems()
{
    children.clear();
    // actions() returns a copy of the list, so removing from the menu inside the loop is fine.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        // A submenu widget made here takes its entry (a child of it) along.
        if (QMenu* sub = a->menu(); sub && sub->parent() == menu)
            sub->deleteLater();
        else
            a->deleteLater();
    }
}

// The cast holds because parentMenu is set only by the submenu constructor, which makes a QMenu; a
// root's widget may be of another kind. The id is 0 since the entry has no command.
MenuItem BaseMenu::entryItem() const
{
    if (!parentMenu)
        return {};
    return {parentMenu, static_cast<QMenu*>(menu)->menuAction(), 0};
}

// Gives -1 when nothing matches. The null test matters: plain items have a null menu and would
// match a null argument.
int32_t BaseMenu::findSubMenuPosition(const QMenu* submenu) const
{
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (submenu && actions[i]->menu() == submenu)
            return static_cast<int32_t>(i);
    return -1;
}

// Each item gets a group of its own, owned by its action, so checking one does not uncheck its
// neighbours; the caller has to do that.
void BaseMenu::setRadioStyle(const MenuItem& item)
{
    if (!item.action)
        return;
    // Qt draws the radio mark for actions of an exclusive group.
    auto* group = new QActionGroup(item.action);
    group->setExclusive(true);
    item.action->setCheckable(true);
    group->addAction(item.action);
}

void BaseMenu::setEnabled(const MenuItem& item, bool enabled)
{
    if (item.action)
        item.action->setEnabled(enabled);
}

// An item without an action counts as enabled.
bool BaseMenu::isEnabled(const MenuItem& item) { return !item.action || item.action->isEnabled(); }

void BaseMenu::setChecked(const MenuItem& item, bool checked)
{
    if (!item.action)
        return;
    item.action->setCheckable(true);
    item.action->setChecked(checked);
}

// Keeps the item under its id for the later calls that name it by number. The action is borrowed,
// so this target must not be used for items that clearItems has taken out.
int BaseMenuTarget::insertItem(const std::u16string& text, std::function<void()> action)
{
    const MenuItem item = menu.insertItem(text, std::move(action));
    items.emplace(item.id, item);
    return item.id;
}

void BaseMenuTarget::insertSeparator() { menu.insertSeparator(); }

// Ids made by a submenu's target are unknown here and are ignored.
void BaseMenuTarget::enableItem(int item, bool enable)
{
    if (auto it = items.find(item); it != items.end() && it->second.action)
        it->second.action->setEnabled(enable);
}

Edit::MenuTarget& BaseMenuTarget::insertSubMenu(const std::u16string& caption)
{
    children.push_back(std::make_unique<BaseMenuTarget>(menu.addSubMenu(caption)));
    return *children.back();
}

void BaseMenuTarget::setRadioCheck(int item, bool checked)
{
    auto it = items.find(item);
    if (it == items.end())
        return;
    menu.setRadioStyle(it->second);
    BaseMenu::setChecked(it->second, checked);
}

// On a root menu the entry is empty and both calls do nothing.
void BaseMenuTarget::setEntryRadioCheck(bool checked)
{
    const MenuItem entry = menu.entryItem();
    menu.setRadioStyle(entry);
    BaseMenu::setChecked(entry, checked);
}

// The base only stores this pointer; the command table does not exist yet while the base is
// constructed.
RootMenu::RootMenu(QWidget* m, bool runsOnTrigger) : BaseMenu(this, m), triggers(runsOnTrigger) {}

bool RootMenu::runCommand(int32_t id)
{
    auto it = commands.find(id);
    if (it == commands.end() || !it->second)
        return false;
    // A copy: the command may rebuild the menu and its table.
    std::function<void()> run = it->second;
    run();
    return true;
}

void RootMenu::runChosenCommand(int32_t id)
{
    Platform::userActionCall([this, id] { runCommand(id); });
}

// The QMenu is a member and is made after the base, so the base starts with null and gets its
// widget here.
PopupMenu::PopupMenu() : RootMenu(nullptr, false), owned(std::make_unique<QMenu>())
{
    menu = owned.get();
}

PopupMenu::~PopupMenu() = default;

bool PopupMenu::active() { return Platform::popupState().active; }

PopupMenu::Point PopupMenu::point() { return {Platform::popupState().x, Platform::popupState().y}; }

void PopupMenu::show(std::function<void()> onClose)
{
    int x = 0, y = 0;
    Platform::cursorPosition(x, y);
    Platform::runPopup(x, y, [this, x, y](QWidget* owner) -> std::function<void()> {
        // It belongs to the window that has the input only while it is open: a dialog that
        // owned it would take it along when the dialog goes.
        QMenu& m = *owned;
        // The flags are passed again because setParent without them would reset the window type
        // and the menu would no longer be a popup.
        m.setParent(owner, m.windowFlags());
        const QAction* chosen = m.exec(QPoint(x, y));
        m.setParent(nullptr, m.windowFlags());
        // A menu dismissed without a choice gives an invalid id, and so an empty function.
        const QVariant id = chosen ? chosen->property(kIdProperty) : QVariant();
        if (!id.isValid())
            return {};
        // The popup is captured by plain pointer, so it has to live until the command has run.
        return [this, command = id.toInt()] { runCommand(command); };
    }, onClose);
}

namespace {

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Recurses into submenus with the same popup, whose table also holds their commands. An entry that
// opens a submenu gets no action of its own.
std::vector<Platform::PopupEntry> entriesOf(const QWidget* menu, const std::shared_ptr<PopupMenu>& popup)
{
    std::vector<Platform::PopupEntry> entries;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            entries.push_back(Platform::PopupEntry::line());
            continue;
        }
        Platform::PopupEntry e;
        e.text = fromQString(a->text());
        e.enabled = a->isEnabled();
        e.checked = a->isCheckable() && a->isChecked();
        // Membership of a group marks a radio item, as setRadioStyle sets it up.
        e.radio = a->actionGroup() != nullptr;
        if (a->menu()) {
            e.submenu = entriesOf(a->menu(), popup);
        } else if (const QVariant id = a->property(kIdProperty); id.isValid()) {
            e.action = [popup, command = id.toInt()] { popup->runCommand(command); };
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

std::vector<Platform::PopupEntry> popupEntries(const std::shared_ptr<PopupMenu>& popup)
{
    if (!popup)
        return {};
    return entriesOf(popup->widget(), popup);
}

} // namespace Window
