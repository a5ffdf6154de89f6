// Arranging panes: hiding and showing, the move menu, tab order, and the input lock of a
// running export.
#include <gtest/gtest.h>

#include <QCloseEvent>

#include "WindowTestSupport.h"

using namespace WindowTest;

namespace {

// Checks how panes share out their areas, by driving the window service of a Session and reading
// edges, group numbers and menu states afterwards. The menu test has a pane fill a vector of
// entries and looks them up by text, submenus included, taking the first match in depth-first
// order. The pointer found leads into the caller's vector, so that vector must stay alive and
// unchanged while the entry is used; a text that is not there gives null. The other tests use
// synthetic mouse, close and resize events.
const Window::MenuEntry* findEntry(const std::vector<Window::MenuEntry>& menu, const std::u16string& text)
{
    for (const auto& e : menu) {
        if (e.text == text)
            return &e;
        if (const auto* inner = findEntry(e.submenu, text))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST(ArrangementTest, HidingTheOnlyPanesOfAnAreaGivesTheirStripAwayAndShowingMakesRoomAgain)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.addProgramPanes();
    auto* explorer = s.pane(u"メディアエクスプローラー:1");
    auto* scenes = s.pane(u"シーンリスト");
    auto* preview = s.pane(u"プレビュー編集");
    s.service().toggleClient(explorer);
    s.service().toggleClient(scenes);
    // With both panes on the left hidden, the preview begins at the window's left edge.
    EXPECT_NEAR(preview->left, 0.0, 1e-6);
    s.service().showClient(explorer);
    EXPECT_FALSE(explorer->isHidden());
    EXPECT_NEAR(explorer->left, 0.0, 1e-6);
    EXPECT_NEAR(preview->left, explorer->right, 1e-6);
    // Edges are fractions of the layout, and the returning strip only has to get a sensible share,
    // between a tenth and three tenths.
    EXPECT_GT(explorer->right, 0.1f);
    EXPECT_LT(explorer->right, 0.3f);
}

TEST(ArrangementTest, TheMoveMenuGreysWhatCannotMoveAndMovingSwapsPlaces)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.addProgramPanes();
    auto* objectList = s.pane(u"オブジェクトリスト");
    auto* setting = s.pane(u"オブジェクト設定");
    std::vector<Window::MenuEntry> menu;
    objectList->addWindowMenu(menu);
    // The object list is the topmost pane of its area, so only the downward moves have somewhere
    // to go.
    EXPECT_FALSE(findEntry(menu, u"先頭に移動")->enabled);
    EXPECT_FALSE(findEntry(menu, u"上に移動")->enabled);
    EXPECT_TRUE(findEntry(menu, u"下に移動")->enabled);
    EXPECT_TRUE(findEntry(menu, u"右側エリア")->checked);
    findEntry(menu, u"下に移動")->action();
    EXPECT_LT(setting->top, objectList->top);
    // A pane alone in its area cannot move at all.
    menu.clear();
    s.pane(u"プレビュー編集")->addWindowMenu(menu);
    for (const char16_t* item : {u"先頭に移動", u"上に移動", u"下に移動", u"最後に移動"})
        EXPECT_FALSE(findEntry(menu, item)->enabled);
}

TEST(ArrangementTest, DraggingTheShownTabAlongTheStripReordersTheTabs)
{
    SettingsTempFolder folder;
    Session s(folder);
    auto* a = s.add({u"A", "Window.a", {0, 0, 1, 1, 4, true}, 1}, 0);
    auto* b = s.add({u"B", "Window.b", {0, 0, 1, 1, 4, true}, 1}, 1);
    s.service().updateLayout();
    s.service().setGroup(a, true);
    s.service().setGroup(b, true);
    const auto strip = b->groupTab()->fullRect;
    ASSERT_EQ(b->groupTab()->tabs().back(), b);
    QWidget* w = s.mainWidget();
    const int y = strip.y + 5;
    // B is the last of two tabs, so three quarters along the strip lies on it, and 10 pixels from
    // the start lies on A.
    sendMouse(w, QEvent::MouseMove, strip.x + strip.width * 3 / 4, y, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonPress, strip.x + strip.width * 3 / 4, y, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, strip.x + 10, y, Qt::LeftButton);
    // The order changes during the drag, before the button is released: B takes number 1 and A
    // gets 2.
    EXPECT_EQ(b->group, 1);
    EXPECT_EQ(a->group, 2);
    sendMouse(w, QEvent::MouseButtonRelease, strip.x + 10, y, Qt::LeftButton);
    EXPECT_FALSE(b->groupTab()->pressed);
}

TEST(ArrangementTest, WhileAnExportRunsInputAndClosingAreSwallowedUnlessTheHookTakesThem)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.addProgramPanes();
    std::vector<Platform::InputKind> hooked;
    s.service().setInputEnabled(false, [&](Platform::TopWindow*, const Platform::InputMessage& m) {
        hooked.push_back(m.kind);
        // False means the hook does not take the message, so the lock swallows it.
        return false;
    });
    QWidget* w = s.mainWidget();
    const auto& r = s.pane(u"メディアエクスプローラー:1")->clientRect;
    // Two pixels past the explorer lies the gap to its neighbour, where a press would otherwise
    // pick up the splitter; the empty split set shows that it did not.
    const int gapX = r.x + r.width + 2;
    sendMouse(w, QEvent::MouseMove, gapX, 100, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonPress, gapX, 100, Qt::LeftButton);
    EXPECT_TRUE(s.service().splitSet().empty());
    EXPECT_FALSE(hooked.empty());
    w->close();
    // The close request arrived under the lock and must leave the main window standing.
    EXPECT_FALSE(s.main().isDestroyed());
    // Size changes still lay the window out.
    w->resize(1000, 600);
    EXPECT_EQ(s.service().layoutWidth, 1000 + s.service().separatorSize - 2);
    s.service().setInputEnabled(true, nullptr);
    // The press was swallowed, so its release comes alone, with input switched on again.
    sendMouse(w, QEvent::MouseButtonRelease, gapX, 100, Qt::LeftButton);
}
