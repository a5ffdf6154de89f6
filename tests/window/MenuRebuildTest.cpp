// Rebuilding the bar's menus (a language switch) leaves no submenu of the last build behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include "window/WindowMenuManager.h"

// A rebuild that left old submenus behind would add two per switch, so three switches would end at
// eight instead of two.
TEST(MenuRebuild, ALanguageSwitchTakesTheOldSubmenusAlong)
{
    Window::WindowMenuManager bar;
    bar.buildMenus = [](Window::WindowMenuManager& m) {
        auto& file = m.menu(Window::WindowMenuManager::kFile);
        Window::BaseMenu& recent = file.addSubMenu(u"最近使ったファイル");
        recent.insertItem(u"a", {});
        recent.addSubMenu(u"古いもの").insertItem(u"b", {});
        file.insertItem(u"閉じる", {});
    };
    bar.buildMenus(bar);
    QWidget* file = bar.menu(Window::WindowMenuManager::kFile).widget();
    ASSERT_EQ(file->findChildren<QMenu*>().size(), 2);
    for (int i = 0; i < 3; ++i)
        bar.languageChanged();
    // No event loop runs here, so a submenu given to deleteLater() stays a child until its
    // DeferredDelete event is sent by hand; the count must wait for that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(file->findChildren<QMenu*>().size(), 2);
    EXPECT_EQ(file->actions().size(), 2);
}
