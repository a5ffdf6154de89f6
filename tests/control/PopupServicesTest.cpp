// The small window services beside the controls: the plain-text tooltip, file drops from
// the desktop, the shared drop-down list and the export message.
#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "ControlTestSupport.h"
#include "control/DisplayControls.h"
#include "platform/ui/ToolTipWindow.h"
#include "window/ListBox.h"
#include "window/NotifyBalloon.h"
#include "window/ToolTips.h"

using namespace ControlTest;

namespace {

// A drop target that accepts everything and records it. Each drag-over adds one entry, so the size
// of the list also counts the calls, while a drop replaces the names kept before.
struct DropArea : Control::RectControl {
    using RectControl::RectControl;
    bool onFileDragOver(int32_t, int32_t, Window::FileDropRecord& r) override
    {
        over.push_back(r.files);
        return true;
    }
    bool onFileDrop(int32_t, int32_t, Window::FileDropRecord& r) override
    {
        dropped = r.files;
        return true;
    }
    std::vector<std::vector<std::u16string>> over;
    std::vector<std::u16string> dropped;
};

class PopupServicesTest : public ControlFixture {
public:
    // The tooltip and the list are not members of the fixture and would stay open into the next
    // test. They are closed first, while the window they were shown over still exists.
    void TearDown() override
    {
        Window::ToolTips::hide();
        Window::ListBox::close();
        ControlFixture::TearDown();
    }
    // Starts a new list of n items, each of which writes its own index when run. The vector is
    // held by reference and must outlive the list's use of it, while the index is copied into each
    // item.
    void fill(int n, std::vector<int>& runs)
    {
        Window::ListBox::initialize();
        for (int i = 0; i < n; ++i)
            Window::ListBox::addItem(u"項目", [&runs, i] { runs.push_back(i); });
    }
    void listKey(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The event is sent and not posted, so the list has handled the key by the time this
        // returns and the caller can check the result at once.
        QKeyEvent e(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(Window::ListBox::widget(), &e);
    }
    void listClick(int row, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QListWidget* l = Window::ListBox::widget();
        // visualItemRect answers in the viewport's coordinates, which is also where a list widget
        // receives its mouse events. The event is therefore sent to the viewport and not to the
        // list itself.
        const QPointF p = l->visualItemRect(l->item(row)).center();
        // Only a press is sent, with no release, so the checks after a click rely on the list
        // acting on the press.
        QMouseEvent e(QEvent::MouseButtonPress, p, l->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(l->viewport(), &e);
    }
};

} // namespace

TEST_F(PopupServicesTest, TheTooltipShowsPlainTextCutAndKeptOnTheDesktop)
{
    Window::ToolTips::show(100, 100, u"<b>a&amp;b</b>", 0);
    // The tags and the entity come back letter for letter, which means the text is not read as
    // markup.
    EXPECT_EQ(Window::ToolTips::shownText(), u"<b>a&amp;b</b>");
    const int changes = Platform::toolTipTextChanges();
    // The same text at another place may move the tip but must not set the text again, so the
    // counter has to stand still.
    Window::ToolTips::show(110, 100, u"<b>a&amp;b</b>", 0);
    EXPECT_EQ(Platform::toolTipTextChanges(), changes);

    Window::ToolTips::show(100, 100, std::u16string(2000, u'x'), 0);
    // Of the 2000 units given, 1023 are kept.
    EXPECT_EQ(Window::ToolTips::shownText().size(), 1023u);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Starts 5 units short of the right edge with a text far wider than that, so the tip has to be
    // shifted left until it ends exactly at the edge.
    Window::ToolTips::show(screen.right() - 5, 100, u"右端の長いツールチップのテキスト", 0);
    const QWidget* tip = Platform::toolTipWidget();
    // Both sides add x and width because QRect::right() is one less than that sum.
    EXPECT_EQ(tip->x() + tip->width(), screen.x() + screen.width());
}

TEST_F(PopupServicesTest, AFieldsTipSitsBelowItWithCaptionAndDetail)
{
    QWidget field(widget());
    field.setGeometry(40, 50, 100, 20);
    Window::ToolTips::showAtWindow(&field, u"入力が正しくありません", u"1～100");
    EXPECT_EQ(Window::ToolTips::shownText(), u"入力が正しくありません 1～100");
    // The field is 20 high and fills rows 0 to 19. Row 21 leaves one free row between the field
    // and its tip.
    const QPoint expected = field.mapToGlobal(QPoint(0, 21));
    EXPECT_EQ(Platform::toolTipWidget()->pos(), expected);
    // It stays when the mouse moves; its own time ends it.
    move(10, 10);
    move(20, 20);
    EXPECT_TRUE(Window::ToolTips::isVisible());
}

TEST_F(PopupServicesTest, OnlyATipShownUntilTheMouseMovesGoesWithTheMouse)
{
    // A last argument of 0 leaves the tip up while the mouse moves. The -1 given to showAtCursor
    // below ties the tip to the mouse, and a single move ends it.
    Window::ToolTips::show(100, 100, u"残る", 0);
    move(10, 10);
    move(20, 20);
    EXPECT_TRUE(Window::ToolTips::isVisible());
    Window::ToolTips::showAtCursor(u"消える", -1);
    move(30, 30);
    EXPECT_FALSE(Window::ToolTips::isVisible());
    EXPECT_FALSE(Platform::toolTipVisible());
}

TEST_F(PopupServicesTest, DropsDeliverAbsoluteLocalNamesOnlyInTheirOrder)
{
    DropArea area(controls(), 0, 0, 200, 200);
    area.acceptsFileDrop = true;
    QMimeData data;
    // Five entries of which three survive. The web address and the file entry without a path are
    // left out, the relative name is completed from the current folder, and b.wav stays ahead of
    // a.mp4 because nothing is sorted.
    data.setUrls({QUrl::fromLocalFile("/tmp/b.wav"), QUrl("https://example.invalid/c.png"), QUrl("file:"),
        QUrl("file:relative/d.txt"), QUrl::fromLocalFile("/tmp/a.mp4")});
    // The events go to the whole widget, so the pane's offset is added to reach the point 50, 50
    // inside the area.
    const QPointF at(left() + 50, top() + 50);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget(), &drop);
    const std::u16string cwd = QDir::currentPath().toStdU16String();
    const std::vector<std::u16string> expected = {u"/tmp/b.wav", cwd + u"/relative/d.txt", u"/tmp/a.mp4"};
    // The enter and the drop together give a single drag-over, so the drop does not report one of
    // its own.
    ASSERT_EQ(area.over.size(), 1u);
    EXPECT_EQ(area.over[0], expected);
    EXPECT_EQ(area.dropped, expected);

    // A drag without any local file reaches no control.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/x")});
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &remote, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget(), &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(area.over.size(), 1u);
}

TEST_F(PopupServicesTest, TheDropDownListHeightAndItsKeysAndClicks)
{
    // A quarter of 800 is below the floor of 256.
    EXPECT_EQ(Window::ListBox::listHeight(100, 16, 800), 260);
    // Three rows of 16 make 48, and 4 more are added to every height. In the next case the rows
    // would need 1600, but a quarter of 2000 limits them to 500, giving 504. In the case above,
    // the floor of 256 gives 260.
    EXPECT_EQ(Window::ListBox::listHeight(3, 16, 800), 52);
    EXPECT_EQ(Window::ListBox::listHeight(100, 16, 2000), 504);

    std::vector<int> runs;
    fill(5, runs);
    Window::ListBox::show(&session->main(), 10, 10, 100, 20, this);
    ASSERT_TRUE(Window::ListBox::isOpen());
    // The last argument of show comes back as the owner, so a caller can tell whether the open
    // list is its own.
    EXPECT_EQ(Window::ListBox::owner(), this);
    listKey(Qt::Key_Escape);
    EXPECT_FALSE(Window::ListBox::isOpen());
    // Escape closes the list without running the selected item or any other.
    EXPECT_TRUE(runs.empty());

    fill(5, runs);
    Window::ListBox::show(&session->main(), 10, 10, 100, 20, this);
    // With Ctrl held a click runs the item and leaves the list open, so several can be run in a
    // row. The plain click that follows runs its item and closes the list.
    listClick(2, Qt::ControlModifier);
    EXPECT_TRUE(Window::ListBox::isOpen());
    listClick(3);
    EXPECT_FALSE(Window::ListBox::isOpen());
    EXPECT_EQ(runs, (std::vector<int>{2, 3}));

    // The wheel steps the selection and runs what it lands on.
    runs.clear();
    fill(3, runs);
    Window::ListBox::show(&session->main(), 10, 10, 100, 20, this);
    Window::ListBox::step(1);
    // The first step goes from no selection to item 0. Five more would pass the end, so the
    // selection stops at the last item, index 2, and runs it.
    Window::ListBox::step(5);
    EXPECT_EQ(runs, (std::vector<int>{0, 2}));
}

TEST_F(PopupServicesTest, AnItemThatRefillsTheListStillRunsToTheEnd)
{
    std::vector<std::u16string> seen;
    Window::ListBox::initialize();
    const std::u16string name = u"長い名前の項目がここにあります";
    // The action empties the very list that holds it, then reads its captured name. That works
    // only if the running function is kept alive apart from the list's own entry; otherwise the
    // name would be gone before push_back.
    Window::ListBox::addItem(name, [&seen, name] {
        Window::ListBox::initialize();
        Window::ListBox::addItem(u"新", {});
        seen.push_back(name);
    }, true);
    Window::ListBox::show(&session->main(), 10, 10, 100, 20, this);
    Window::ListBox::choose();
    EXPECT_EQ(seen, (std::vector<std::u16string>{name}));
}

TEST_F(PopupServicesTest, TheExportMessageGoesSomewhereAndComesAway)
{
    const auto route = Window::NotifyBalloon::showOutputFinished();
    // The route depends on the desktop the test runs on. A message that went only to the log has
    // nothing on screen, so isShown must be false for that route and true for the others.
    EXPECT_EQ(Window::NotifyBalloon::isShown(), route != Platform::NotificationRoute::Log);
    // Called whichever route was taken, so it must also cope with there being nothing to remove.
    Window::NotifyBalloon::remove();
    EXPECT_FALSE(Window::NotifyBalloon::isShown());
}
