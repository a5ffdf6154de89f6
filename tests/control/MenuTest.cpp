// Popup menus and the menu bar over Qt's menus: command ids, the on-close order, item
// lists, key and caption texts, shortcut commands through the bar, and the keys a user set
// surviving a rebuild of the menus.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "ControlTestSupport.h"
#include "control/DisplayControls.h"
#include "control/EditControl.h"
#include "system/LogCapture.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/WindowMenuManager.h"

using namespace ControlTest;
using Window::RootMenu;

namespace {

QString text(const Window::MenuItem& item) { return item.action->text(); }

// The popup's nested loop picks an entry by its position, as a user would with the keys.
void chooseWhenOpen(int index)
{
    // show() does not return until the menu closes, so this has to be called before it. The timer
    // then fires inside the menu's own loop, once the popup is open.
    QTimer::singleShot(0, [index] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // A negative index closes the menu without a choice.
        if (index < 0) {
            menu->close();
            return;
        }
        // The first Down marks entry 0, so entry 1 takes two presses.
        for (int i = 0; i <= index; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &down);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
}

class MenuTest : public ControlFixture {
public:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The service needs the settings folder and the running session, so it is made after them
        // and dropped first in TearDown. Each test has its own key file.
        shortcuts = std::make_unique<System::ServiceHolder<Window::ShortcutService>>(folder.widePath("keyboard.ini"));
    }
    void TearDown() override
    {
        shortcuts.reset();
        ControlFixture::TearDown();
    }
    Window::ShortcutService& keys() { return **shortcuts; }
    Window::Shortcut* command(const std::u16string& name)
    {
        // The result points into the service's own list and is null for an unknown name. Tests
        // look a command up again after the menus are rebuilt.
        for (auto& s : keys().commands())
            if (s.name == name)
                return &s;
        return nullptr;
    }
    std::unique_ptr<System::ServiceHolder<Window::ShortcutService>> shortcuts;
};

// Popups open only outside automation runs.
struct ShownMenus {
    ShownMenus()
    {
        // This must be set before a popup is shown, so a test makes this object first and keeps it
        // to the end.
        qputenv("TARVOK2_AUTOMATION", "0");
        // The sessions of earlier tests closed their main windows, which asked the
        // application's loop to end; until a loop of the application runs again every
        // nested loop (the menu's) would end at once. One short turn clears the request.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
    // Tests that follow run with popups held back again.
    ~ShownMenus() { qputenv("TARVOK2_AUTOMATION", "1"); }
};

} // namespace

TEST_F(MenuTest, APopupNumbersItsCommandsAndRunsTheChoiceAfterTheCloseFunction)
{
    ShownMenus shown;
    Window::PopupMenu popup;
    std::vector<std::string> log;
    std::vector<Window::MenuItem> items;
    // i is copied into each function, since the loop has ended by the time a command runs; log
    // outlives the popup's use and is captured by reference.
    for (int i = 0; i < 5; ++i)
        items.push_back(popup.insertItem(u"項目", [&log, i] {
            log.push_back("run " + std::to_string(i) + (Window::PopupMenu::active() ? " active" : ""));
        }));
    // Ids count up from the first command without gaps, so five items end at the first id plus 4.
    EXPECT_EQ(items.front().id, RootMenu::kFirstCommand);
    EXPECT_EQ(items.back().id, RootMenu::kFirstCommand + 4);
    chooseWhenOpen(1);
    popup.show([&] { log.push_back("close"); });
    // The close function comes before the chosen command, and the popup still counts as active
    // while that command runs. It stops being active by the time show() returns.
    EXPECT_EQ(log, (std::vector<std::string>{"close", "run 1 active"}));
    EXPECT_FALSE(Window::PopupMenu::active());

    log.clear();
    // Closing without a choice still calls the close function, but no command runs.
    chooseWhenOpen(-1);
    popup.show([&] { log.push_back("close"); });
    EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

TEST_F(MenuTest, SubmenusAndTheirPositions)
{
    Window::PopupMenu popup;
    popup.insertItem(u"A", {});
    Window::BaseMenu sub(popup, u"サブ");
    auto item = sub.insertItem(u"B", {});
    // The submenu shares the numbering of its root and takes no id itself: A has the first id and
    // B the next.
    EXPECT_EQ(item.id, RootMenu::kFirstCommand + 1);
    // Positions count all entries of the popup, so the submenu after A is at 1. A menu that is not
    // in it gives -1.
    EXPECT_EQ(popup.findSubMenuPosition(static_cast<QMenu*>(sub.widget())), 1);
    Window::PopupMenu other;
    EXPECT_EQ(popup.findSubMenuPosition(static_cast<QMenu*>(other.widget())), -1);
    // An empty function does nothing when chosen.
    item.action->trigger();
}

TEST_F(MenuTest, ItemListsAreNumberedShowNamesLiterallyAndCallTheirSelection)
{
    Window::WindowMenuManager bar;
    Window::BaseMenu recent(bar.menu(Window::WindowMenuManager::kFile), u"最近使ったファイル");
    std::vector<std::u16string> names = {u"a.tvk", u"R&D.tvk", u"c.tvk"};
    std::vector<int32_t> chosen;
    // The names come from a function rather than a fixed list. The aboutToShow signal of the File
    // menu, which holds this submenu, is enough to fill it.
    auto& list = bar.addItemList(recent, 100, [&](int32_t i) { chosen.push_back(i); }, [&] { return names; });
    Q_EMIT static_cast<QMenu*>(bar.menu(Window::WindowMenuManager::kFile).widget())->aboutToShow();
    const QList<QAction*> shown = recent.widget()->actions();
    ASSERT_EQ(shown.size(), 3);
    // Qt reads a single & as marking the access key, here the number. The one in R&D is doubled so
    // that it shows as itself.
    EXPECT_EQ(shown[0]->text(), "&1 a.tvk");
    EXPECT_EQ(shown[1]->text(), "&2 R&&D.tvk");
    // Command ids run on from the list's first id, while the selection function gets the index
    // within the list, so the second entry reports 1.
    EXPECT_EQ(shown[2]->property("tarvok2CommandId").toInt(), list.first + 2);
    shown[1]->trigger();
    EXPECT_EQ(chosen, (std::vector<int32_t>{1}));

    // A frozen list keeps its items when menus open.
    Window::BaseMenu plugins(bar.menu(Window::WindowMenuManager::kFile), u"出力");
    auto& fixed = bar.addItemList(plugins, 10, {}, [] { return std::vector<std::u16string>{u"AVI", u"PNG"}; });
    fixed.registerShortcuts(bar, bar.menu(Window::WindowMenuManager::kFile));
    EXPECT_NE(command(u"ファイル:PNG"), nullptr);
    // The function now offers nothing, yet the refresh must leave both entries: shortcuts were
    // registered for them, and these commands would lose their items.
    fixed.list = [] { return std::vector<std::u16string>{}; };
    bar.refreshMenuState();
    EXPECT_EQ(plugins.widget()->actions().size(), 2);
}

TEST_F(MenuTest, KeyAndCaptionTextsAndTheHandlersOfTheBar)
{
    Window::WindowMenuManager bar;
    auto& edit = bar.menu(Window::WindowMenuManager::kEdit);
    auto item = edit.insertItem(u"A", {});
    // The key text follows the caption after a tab. Setting it again replaces only that part, and
    // an empty text takes the tab away too.
    Window::WindowMenu::setItemKeyText(bar.bar(), item.id, u"Ctrl+S");
    EXPECT_EQ(text(item), "A\tCtrl+S");
    Window::WindowMenu::setItemKeyText(bar.bar(), item.id, u"Ctrl+O");
    EXPECT_EQ(text(item), "A\tCtrl+O");
    // A new caption leaves the key text in place.
    Window::WindowMenu::setItemText(bar.bar(), item.id, u"B");
    EXPECT_EQ(text(item), "B\tCtrl+O");
    Window::WindowMenu::setItemKeyText(bar.bar(), item.id, u"");
    EXPECT_EQ(text(item), "B");

    bool enabled = false, checked = true;
    // The caption function returns a pointer, so the string has to outlive the call. All three
    // functions are asked when the menu is about to show.
    const std::u16string caption = u"動的";
    bar.setEnableHandler(item, [&] { return enabled; });
    bar.setCheckHandler(item, [&] { return checked; });
    bar.setCaptionHandler(item, [&] { return &caption; });
    Q_EMIT static_cast<QMenu*>(edit.widget())->aboutToShow();
    EXPECT_FALSE(item.action->isEnabled());
    EXPECT_TRUE(item.action->isChecked());
    EXPECT_EQ(text(item), QString::fromUtf16(u"動的"));
}

TEST_F(MenuTest, MenuShortcutsRunThroughTheBarButNeverWhileATextFieldHasTheFocus)
{
    Window::WindowMenuManager bar;
    int runs = 0;
    auto& file = bar.menu(Window::WindowMenuManager::kFile);
    auto open = file.insertItem(u"開く", [&] { ++runs; });
    file.registerShortcut(open, Window::Shortcut::kCtrl | 'O');
    // The command's name is the menu and the caption with a colon between. The key text on the
    // item is no part of it.
    EXPECT_EQ(file.getCommandName(open), u"ファイル:開く");
    EXPECT_EQ(text(open), QString::fromUtf16(u"開く\tCtrl+O"));
    // The character 15 is what Ctrl+O types on a desktop; the shortcut has to work with it
    // present.
    key(Qt::Key_O, Qt::ControlModifier, QString(QChar(15)));
    EXPECT_EQ(runs, 1);

    Control::EditControl field(controls(), 10, 10, 200, 30);
    click(20, 20);
    // The same key press has just run the command, so the focus is the only difference. Without
    // this check, the test could pass for another reason.
    ASSERT_TRUE(field.focused);
    key(Qt::Key_O, Qt::ControlModifier, QString(QChar(15)));
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTest, RebuildingTheMenusKeepsTheKeysTheUserSet)
{
    Window::WindowMenuManager bar;
    int saves = 0;
    bar.buildMenus = [&](Window::WindowMenuManager& m) {
        auto& file = m.menu(Window::WindowMenuManager::kFile);
        file.registerShortcut(file.insertItem(u"保存", [&] { ++saves; }), Window::Shortcut::kCtrl | 'S');
        // A code of 0 registers the command without a key, so the user can still give it one.
        file.registerShortcut(file.insertItem(u"閉じる", {}), 0);
    };
    bar.buildMenus(bar);
    // One command gains a key and the other loses its default. The second matters as much: a
    // rebuild must not take 0 for "not set" and bring Ctrl+S back.
    command(u"ファイル:閉じる")->code = Window::Shortcut::kCtrl | 'W';
    command(u"ファイル:保存")->code = 0;
    // languageChanged runs buildMenus again. Ids are not reused, so the count grows although the
    // menus hold the same items.
    const int32_t before = bar.commandCount();
    bar.languageChanged();
    // New ids from the same table; the user's keys are where they were.
    EXPECT_GT(bar.commandCount(), before);
    EXPECT_EQ(command(u"ファイル:閉じる")->code, Window::Shortcut::kCtrl | 'W');
    EXPECT_EQ(command(u"ファイル:保存")->code, 0);
    // Two entries, not four: the old ones are removed before the new ones go in.
    EXPECT_EQ(bar.menu(Window::WindowMenuManager::kFile).widget()->actions().size(), 2);
}

TEST_F(MenuTest, ACommandWithoutMenuOrFunctionWarnsInsteadOfThrowing)
{
    // The command has a key but an empty function and no menu item to trigger.
    keys().registerCommand(u"空", 'Q', {});
    LogCapture log;
    // It starts as true, so the false below can only come from execute.
    bool ran = true;
    EXPECT_NO_THROW(ran = keys().execute('Q'));
    EXPECT_FALSE(ran);
    ASSERT_FALSE(log.lines.empty());
    // Log types are compared by address, so the line must carry the WARN object itself.
    EXPECT_EQ(log.lines.back().type, &System::Log::WARN);
}

TEST_F(MenuTest, TheBarSitsAboveTheClientAreaAndF10OrAltAloneOpenIt)
{
    Window::WindowMenuManager bar;
    int runs = 0;
    bar.menu(Window::WindowMenuManager::kFile).insertItem(u"開く", [&] { ++runs; });
    // The height is taken before the bar exists, since the bar's height comes off the client area.
    const int before = session->main().clientHeight();
    bar.setWindowMenu(session->main());
    const int top = session->main().menuBarHeight();
    ASSERT_GT(top, 0);
    EXPECT_EQ(session->main().clientHeight(), before - top);

    // The client's points are below the bar.
    struct Counting : Control::RectControl {
        using RectControl::RectControl;
        void onLButtonDown(int32_t x, int32_t y) override { points.push_back({x, y}); }
        std::vector<std::pair<int32_t, int32_t>> points;
    } target(controls(), 0, 0, 100, 100);
    // The client area has changed with the bar, so the pane is laid out again before a point in it
    // is used.
    session->service().updateLayout();
    // The local top is the bar's height and hides the fixture's top(), hence this->top(). The
    // widget's points start above the bar, so its height is added; click() would land too high by
    // that amount.
    WindowTest::sendMouse(widget(), QEvent::MouseButtonPress, left() + 10, top + this->top() + 10, Qt::LeftButton);
    WindowTest::sendMouse(widget(), QEvent::MouseButtonRelease, left() + 10, top + this->top() + 10, Qt::LeftButton);
    ASSERT_EQ(target.points.size(), 1u);
    // The target gets the point without the bar's height, so controls need not know whether there
    // is a bar.
    EXPECT_EQ(target.points[0], (std::pair<int32_t, int32_t>{10, 10}));

    QMenu* file = static_cast<QMenu*>(bar.menu(Window::WindowMenuManager::kFile).widget());
    key(Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), file);
    file->close();
    // The bar can keep its title active after the menu has closed. Clearing it makes Alt start
    // from a bar at rest, as F10 did.
    bar.bar()->setActiveAction(nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    key(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), file);
    // The menu takes Enter for its item; the command runs at once.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // One Down marks the menu's only item, and the Enter that follows triggers it.
    QCoreApplication::sendEvent(file, &down);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(file, &enter);
    EXPECT_EQ(runs, 1);
}
