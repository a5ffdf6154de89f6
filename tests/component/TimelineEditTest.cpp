// The timeline's editing inside the running program: moves that find the nearest free
// place, edge and key-point drags with their limits, one undo step per drag, the pan, the
// zoom around the mouse, the layer headers' commands and the option menu.
#include "component/TimelineFixture.h"

#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "component/PopupEntries.h"
#include "component/TimeGaugeControl.h"
#include "edit/EditCommand.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/InputMessage.h"
#include "window/ToolTips.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"

using namespace TimelineTest;
using Rows = Component::EditLayerObjectControl;

namespace {

TEST_F(TimelineFixture, MovesLandOnTheNearestFreePlace)
{
    struct Case {
        const char* name;
        std::vector<Span> spans;
        int selected; // objects 0 .. selected - 1 are moved
        int dl, df;
        std::vector<Span> expected; // where the moved objects end up
    } cases[] = {
        {"a blocked place: equally near both ways goes right", {{0, 10, 19}, {1, 30, 49}}, 1, 1, 25, {{1, 50, 59}}},
        {"a blocked place: the nearer side wins", {{0, 10, 19}, {1, 30, 49}}, 1, 1, 23, {{1, 20, 29}}},
        {"a move before frame 0 stops at 0", {{0, 10, 19}}, 1, 0, -30, {{0, 0, 9}}},
        {"no room on the lowest target layer: fewer layers down",
            {{0, 0, 9}, {1, 0, 9}, {2, 0, 9}, {4, 0, 5000}}, 3, 2, 0, {{1, 0, 9}, {2, 0, 9}, {3, 0, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.spans, [&] {
            std::vector<Edit::ObjectRef> moved;
            for (int i = 0; i < c.selected; ++i)
                moved.push_back(at(c.spans[size_t(i)].layer));
            for (const auto& o : moved)
                Edit::EditService::get()->addToSelection(o, false);
            beginOn(Rows::kDragMove, moved.front());
            rows().applyMove(c.dl, c.df);
            rows().endDrag();
            for (size_t i = 0; i < moved.size(); ++i) {
                EXPECT_EQ(moved[i]->layer, c.expected[i].layer);
                EXPECT_EQ(moved[i]->start, c.expected[i].start);
                EXPECT_EQ(moved[i]->end, c.expected[i].end);
            }
        });
    }
}

TEST_F(TimelineFixture, AWholeDragIsOneUndoStep)
{
    run({{0, 10, 19}}, [&] {
        const auto a = at(0);
        select({a});
        auto& undo = *Undo::UndoService::get();
        const size_t before = undo.history()->steps.size();
        beginOn(Rows::kDragMove, a);
        rows().applyMove(0, 5);
        rows().applyMove(1, 5);
        rows().endDrag();
        EXPECT_EQ(undo.history()->steps.size(), before + 1);
        EXPECT_EQ(std::pair(a->start, a->layer), std::pair(20, 1));
        undo.undo();
        EXPECT_EQ(std::pair(a->start, a->layer), std::pair(10, 0));
        // A drag that changes nothing leaves no step.
        beginOn(Rows::kDragMove, a);
        rows().endDrag();
        EXPECT_EQ(undo.history()->steps.size() - undo.history()->undone, before);
    });
}

TEST_F(TimelineFixture, EdgesAndKeyPointsKeepTheirMinimumLengths)
{
    run({{0, 100, 199}, {1, 100, 199}, {2, 0, 9}, {2, 11, 20}, {3, 100, 199}}, [&] {
        // Shrinking an end into the last section keeps two frames after the last key point.
        const auto a = at(0);
        a->sections = {50};
        select({a});
        beginOn(Rows::kDragEnd, a);
        EXPECT_EQ(rows().resizeEnd(-100), -48);
        EXPECT_EQ(a->end, 151);
        rows().endDrag();
        Edit::EditService::get()->claimInputOwner(&rows());
        a->selected = false;
        scene().selection.objects.clear();

        // Growing a start stops one frame before the first key point, which keeps its frame.
        const auto b = at(1);
        b->sections = {50};
        select({b});
        beginOn(Rows::kDragStart, b);
        EXPECT_EQ(rows().resizeStart(100), 49);
        EXPECT_EQ(b->start, 149);
        EXPECT_EQ(b->sections.front(), 1);
        rows().endDrag();
        b->selected = false;
        scene().selection.objects.clear();

        // Right arrow during an end drag adds one frame, not past the next object.
        const auto c = at(2);
        select({c});
        beginOn(Rows::kDragEnd, c);
        EXPECT_TRUE(rows().onDragKeyDown(Platform::VirtualKey::kRight));
        EXPECT_EQ(c->end, 10);
        EXPECT_TRUE(rows().onDragKeyDown(Platform::VirtualKey::kRight));
        EXPECT_EQ(c->end, 10) << "the next object touches";
        rows().endDrag();
        c->selected = false;
        scene().selection.objects.clear();

        // A key point dragged with Shift from its left side takes the start with it.
        const auto d = at(3);
        d->sections = {50};
        select({d});
        beginOn(Rows::kDragBoundary, d);
        rows().hover = {d, Component::kPartBoundary, 1};
        rows().subMode = 1;
        EXPECT_EQ(rows().moveBoundary(-5), -5);
        EXPECT_EQ(std::pair(d->start, d->end), std::pair(95, 199));
        EXPECT_EQ(d->sections.front(), 50) << "the key point moved with the start";
        rows().subMode = 0;
        EXPECT_EQ(rows().moveBoundary(-100), -49) << "the section before it keeps one frame";
        rows().endDrag();
    });
}

TEST_F(TimelineFixture, APanFollowsTheMouseFromWhereItWasPressed)
{
    run({{0, 0, 999}}, [&] {
        pane().scrollTo(0, 100);
        ASSERT_EQ(scene().displayFrame, 100);
        auto send = [](QEvent::Type type, int x, Qt::MouseButtons buttons, Qt::MouseButton button) {
            mouseOnRows(type, x, 10, buttons, button);
        };
        Window::WindowMouseService::get()->lastPressPoint = -1;
        send(QEvent::MouseMove, 200, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, 200, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, 210, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(scene().displayFrame, 90) << "ten pixels right shows ten frames earlier";
        send(QEvent::MouseMove, 180, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(scene().displayFrame, 120);
        send(QEvent::MouseButtonRelease, 180, Qt::NoButton, Qt::RightButton);
    });
}

TEST_F(TimelineFixture, ZoomKeepsTheFrameUnderTheMouse)
{
    run({{0, 0, 999}}, [&] {
        pane().scrollTo(0, 50);
        const int frame = rows().view().frameAt(100);
        ASSERT_EQ(frame, 150);
        pane().setZoomAtFrame(15000, frame);
        EXPECT_EQ(int(scene().displayZoom), 15000);
        EXPECT_NEAR(rows().view().px(frame), 100, 1);
        pane().setZoomAtFrame(7500, frame);
        EXPECT_NEAR(rows().view().px(frame), 100, 1);
    });
}

TEST_F(TimelineFixture, LayerHeadersMoveShowAndInsertLayers)
{
    run({{0, 0, 9}, {1, 20, 29}, {2, 40, 49}}, [&] {
        auto& headers = pane().layerHeaders();
        EXPECT_EQ(Component::EditLayerHeaderControl::layerName(u"", 0), u"Layer1");
        EXPECT_EQ(Component::EditLayerHeaderControl::layerName(u"BG", 0), u"BG");

        // Two rows down in one drag, undone in one step.
        const auto first = at(0);
        headers.hoveredLayer = 0;
        headers.draggedLayer = 0;
        headers.moving = false;
        headers.onMouseDrag(0, 30 + 5);
        headers.onMouseDrag(0, 60 + 5);
        headers.onRelease();
        EXPECT_EQ(first->layer, 2);
        Undo::UndoService::get()->undo();
        EXPECT_EQ(first->layer, 0);

        // Showing and hiding the others twice leaves every layer shown.
        scene().getLayerEntry(2).layer->hide = true;
        headers.toggleOtherLayers(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(scene().getLayerEntry(i).layer->hide) << i;
        headers.toggleOtherLayers(1);
        EXPECT_TRUE(scene().getLayerEntry(0).layer->hide);
        EXPECT_FALSE(scene().getLayerEntry(1).layer->hide);
        headers.toggleOtherLayers(1);
        EXPECT_FALSE(scene().getLayerEntry(0).layer->hide);

        // Inserting at row 0 shifts every used layer down by one.
        headers.insertLayer(0);
        EXPECT_EQ(first->layer, 1);
        EXPECT_EQ(at(2)->start, 20);
        EXPECT_EQ(at(3)->start, 40);
        Undo::UndoService::get()->undo();
        EXPECT_EQ(first->layer, 0);
    });
}

TEST_F(TimelineFixture, OptionMenusShowTheirLastToggleAndAnEmptyDropPlacesNothing)
{
    run({{0, 0, 9}}, [&] {
        auto find = [](const std::vector<Window::MenuEntry>& menu, const std::u16string& text) {
            for (const auto& e : menu)
                for (const auto& s : e.submenu)
                    if (s.text == text)
                        return s;
            return Window::MenuEntry{};
        };
        std::vector<Window::MenuEntry> menu;
        pane().addWindowMenu(menu);
        const bool before = find(menu, u"音声波形を絶対値で表示").checked;
        find(menu, u"音声波形を絶対値で表示").action();
        menu.clear();
        pane().addWindowMenu(menu);
        EXPECT_NE(find(menu, u"音声波形を絶対値で表示").checked, before);
        EXPECT_EQ(pane().displayAbsoluteWaveform, before ? 0 : 1);
        find(menu, u"音声波形を絶対値で表示").action();

        const size_t objects = scene().getLayerEntry(0).objects.size();
        EXPECT_FALSE(rows().dropFiles({}, 50, 10));
        Window::FileDropRecord empty;
        EXPECT_FALSE(rows().onFileDrop(50, 10, empty));
        // A drop that stops at a file nothing reads reports that it failed; what came
        // before it is placed.
        const auto picture = makeFolder() / "picture.png", broken = makeFolder() / "broken.png";
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
        std::ofstream(broken) << "not a picture";
        Window::FileDropRecord files{{System::Utf8ToWide(picture.string()), System::Utf8ToWide(broken.string())}, false};
        EXPECT_FALSE(rows().onFileDrop(50, rows().view().layerHeight * 2 + 5, files));
        EXPECT_EQ(scene().getLayerEntry(2).objects.size(), 1u);
        EXPECT_EQ(scene().getLayerEntry(0).objects.size(), objects);
    });
}

} // namespace

namespace {

TEST_F(TimelineFixture, WheelDeltasBelowANotchAddUp)
{
    run({{0, 0, 2999}}, [&] {
        pane().scrollTo(0, 500);
        for (int i = 0; i < 2; ++i)
            rows().onMouseWheel(50, 10, -40);
        EXPECT_EQ(scene().displayFrame, 500) << "two thirds of a notch scroll nothing yet";
        rows().onMouseWheel(50, 10, -40);
        EXPECT_EQ(scene().displayFrame, 600) << "a notch toward the user: 100 pixels later";
        rows().onMouseWheel(50, 10, 240);
        EXPECT_EQ(scene().displayFrame, 400) << "two notches at once: two steps";
    });
}

} // namespace

namespace {

TEST_F(TimelineFixture, APlainClickLeavesOnlyTheFocusedObject)
{
    run({{0, 0, 99}, {1, 0, 99}}, [&] {
        clickOnRows(50, 10);
        EXPECT_EQ(scene().focusObject, at(0));
        EXPECT_TRUE(scene().selection.objects.empty());
        clickOnRows(50, 40);
        EXPECT_EQ(scene().focusObject, at(1));
        EXPECT_TRUE(scene().selection.objects.empty()) << "the first object was not kept selected";
        clickOnRows(50, 10, Qt::ControlModifier);
        clickOnRows(50, 40, Qt::ControlModifier);
        EXPECT_EQ(scene().selection.objects.size(), 2u) << "Control-clicks build a selection";
    });
}

} // namespace

namespace {

TEST_F(TimelineFixture, AFloatingTimelineIsBuiltAgainAndDrawsInItsOwnWindow)
{
    run({{0, 0, 29}}, [&] {
        pane().setFloating(true);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        Component::EditComponent& after = pane();
        ASSERT_TRUE(after.isFloating());
        after.draw();
        // A's bar in the floating window's back buffer, at the same pane pixels as docked.
        const auto c = after.floating()->topWindow()->backBuffer().pixel(120, 39);
        EXPECT_NEAR(c.r, 0x3b / 255.0, 0.06);
        EXPECT_NEAR(c.b, 0xa8 / 255.0, 0.1);
        EXPECT_EQ(scene().getLayerEntry(0).objects.size(), 1u);
        // Docked again, as the other tests (and the settings file) expect it.
        after.setFloating(false);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(pane().isFloating());
    });
}

} // namespace

namespace {

void holdControl(bool down)
{
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
        down ? Qt::ControlModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(Window::WindowService::get()->mainWindowHandle()->widget(), &e);
}

// Control and a double click on an object take more of its layer, by the part pressed: the
// body the whole layer, the start edge what starts before it, the end edge what ends after.
TEST_F(TimelineFixture, AControlDoubleClickTakesTheLayerByThePartPressed)
{
    // A, B and C on layer 0; D on layer 1 stays out.
    run({{0, 0, 29}, {0, 40, 79}, {0, 100, 129}, {1, 40, 79}}, [&] {
        const struct {
            int x;
            const char* selected; // of A, B, C
        } cases[] = {{60, "ABC"}, {42, "AB"}, {78, "BC"}};
        for (const auto& c : cases) {
            holdControl(true);
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseOnRows(QEvent::MouseMove, c.x, 10, Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
            for (int i = 0; i < 2; ++i) {
                mouseOnRows(QEvent::MouseButtonPress, c.x, 10, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
                mouseOnRows(QEvent::MouseButtonRelease, c.x, 10, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
            }
            std::string selected;
            for (size_t i = 0; i < 3; ++i)
                if (at(0, i)->selected)
                    selected += char('A' + i);
            EXPECT_EQ(selected, c.selected) << "pressed at " << c.x;
            EXPECT_FALSE(at(1)->selected);
            EXPECT_EQ(frames(0, 1), std::make_pair(40, 79)) << "nothing moved";
            holdControl(false);
            EXPECT_TRUE(scene().selection.objects.empty()) << "Control released: the selection goes";
        }
    });
}

TEST_F(TimelineFixture, TheRightClickMenusActWhereTheyWereOpened)
{
    run({{0, 100, 199}, {1, 300, 399}}, [&] {
        const auto v = rows().view();
        at(0)->sections = {50};
        int32_t frame = 0;

        // On an unselected object: it is selected, and the object menu opens.
        auto menu = rows().contextMenu(v.px(120), 10, frame);
        ASSERT_TRUE(menuEntry(menu, u"切り取り"));
        EXPECT_TRUE(at(0)->selected);
        EXPECT_TRUE(menuEntry(menu, u"分割")->enabled);
        EXPECT_FALSE(menuEntry(menu, u"中間点を削除")->enabled) << "no key point within eight pixels";
        menu = rows().contextMenu(v.px(153), 10, frame);
        EXPECT_TRUE(menuEntry(menu, u"中間点を削除")->enabled);
        EXPECT_EQ(frame, 153) << "the object's own key point is no snap target once it is selected";
        // At the object's first frame there is nothing to split.
        menu = rows().contextMenu(v.px(100), 10, frame);
        EXPECT_FALSE(menuEntry(menu, u"分割")->enabled);
        scene().selection.clear();

        // With Control held nothing is taken: the empty-space menu with its selection entries.
        holdControl(true);
        menu = rows().contextMenu(v.px(320), 40, frame);
        holdControl(false);
        EXPECT_FALSE(menuEntry(menu, u"切り取り"));
        ASSERT_TRUE(menuEntry(menu, u"オブジェクト選択"));
        EXPECT_TRUE(menuEntry(menu, u"オブジェクト選択")->enabled);
        EXPECT_TRUE(scene().selection.objects.empty());
        menu = rows().contextMenu(v.px(250), 40, frame);
        EXPECT_FALSE(menuEntry(menu, u"オブジェクト選択")->enabled) << "without Control the selection entries are grey";
        EXPECT_TRUE(menuEntry(menu, u"オブジェクトを追加") && !menuEntry(menu, u"オブジェクトを追加")->submenu.empty());
        EXPECT_TRUE(menuEntry(menu, u"グリッド(BPM)の表示")) << "the empty-space menu ends with the options";
    });
}

TEST_F(TimelineFixture, TheBandOnlyAddsAndTheRulerDoubleClickClearsTheRange)
{
    run({{0, 10, 19}, {0, 30, 39}, {1, 10, 19}}, [&] {
        const auto send = mouseOnRows;
        const auto ctrl = Qt::ControlModifier;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        send(QEvent::MouseMove, 100, 50, Qt::NoButton, Qt::NoButton, ctrl);
        send(QEvent::MouseButtonPress, 100, 50, Qt::LeftButton, Qt::LeftButton, ctrl);
        send(QEvent::MouseMove, 5, 5, Qt::LeftButton, Qt::NoButton, ctrl);
        EXPECT_EQ(scene().selection.objects.size(), 3u);
        send(QEvent::MouseMove, 25, 45, Qt::LeftButton, Qt::NoButton, ctrl);
        EXPECT_EQ(scene().selection.objects.size(), 3u) << "shrinking the band keeps what it touched";
        send(QEvent::MouseButtonRelease, 25, 45, Qt::NoButton, Qt::LeftButton, ctrl);
        holdControl(false);
        EXPECT_TRUE(scene().selection.objects.empty()) << "Control released: the selection goes";

        // A double click on the ruler clears the range, unless Shift is held.
        scene().rangeStart = 10;
        scene().rangeEnd = 20;
        auto doubleClickRuler = [&](Qt::KeyboardModifiers modifiers) {
            Window::WindowMouseService::get()->lastPressPoint = -1;
            for (int i = 0; i < 2; ++i) {
                send(QEvent::MouseButtonPress, 30, -10, Qt::LeftButton, Qt::LeftButton, modifiers);
                send(QEvent::MouseButtonRelease, 30, -10, Qt::NoButton, Qt::LeftButton, modifiers);
            }
        };
        doubleClickRuler(Qt::ShiftModifier);
        EXPECT_EQ(scene().cursorFrame, 30) << "with Shift it scrubs";
        EXPECT_GE(scene().rangeStart, 0) << "and the range stays";
        doubleClickRuler(Qt::NoModifier);
        EXPECT_EQ(scene().rangeStart, -1);
        EXPECT_EQ(scene().rangeEnd, -1);
    });
}

} // namespace

namespace {

TEST_F(TimelineFixture, EdgeDragsShowTheirTimeAndLockedLayersDoNotMove)
{
    run({{0, 0, 99}, {1, 0, 99}}, [&] {
        auto send = [](QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button) {
            mouseOnRows(type, x, y, buttons, button);
        };
        // The end edge of A, pressed just inside it, dragged ten frames on.
        Window::WindowMouseService::get()->lastPressPoint = -1;
        send(QEvent::MouseMove, 98, 15, Qt::NoButton, Qt::NoButton);
        ASSERT_EQ(rows().hover.part, Component::kPartEndEdge);
        send(QEvent::MouseButtonPress, 98, 15, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, 108, 15, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(at(0)->end, 109);
        EXPECT_EQ(Window::ToolTips::shownText(), u"00:00:03.66 ( 00:03.66 )");
        send(QEvent::MouseButtonRelease, 108, 15, Qt::NoButton, Qt::LeftButton);
        EXPECT_FALSE(Window::ToolTips::isVisible());

        // B's layer locked: its body is not selected, so a drag moves nothing.
        scene().getLayerEntry(1).layer->lock = true;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        send(QEvent::MouseMove, 50, 45, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, 50, 45, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, 80, 45, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(frames(1), std::pair(0, 99));
        send(QEvent::MouseButtonRelease, 80, 45, Qt::NoButton, Qt::LeftButton);
    });
}

} // namespace

namespace {

TEST_F(TimelineFixture, RenamingALayerIsOneUndoStep)
{
    run({{0, 0, 9}}, [&] {
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "レイヤー名を変更", "rows": {"名前": "BG & Sky"}, "button": "Enter"}])"));
        pane().layerHeaders().renameLayer(0);
        EXPECT_EQ(scene().getLayerEntry(0).layer->name, u"BG & Sky");
        Undo::UndoService::get()->undo();
        EXPECT_EQ(scene().getLayerEntry(0).layer->name, u"");
    });
}

} // namespace


TEST_F(TimelineFixture, ThePasteWithoutAPlacePastesUnderThePointerOverTheObjects)
{
    run({{0, 100, 199}}, [&] {
        select({at(0)});
        Edit::EditCommand::copyObject();
        const auto v = rows().view();
        // The pointer on a point of the main window's client area; the window is moved so
        // that the point lies on the (small) screen of the test platform.
        // Returns the client point the pointer is at then.
        auto pointAt = [](int x, int y) {
            Platform::TopWindow* main = Window::WindowService::get()->mainWindowHandle();
            main->clientToScreen(x, y);
            widget()->move(widget()->pos() + QPoint(200 - x, 200 - y));
            settle();
            QCursor::setPos(200, 200);
            x = y = 200;
            main->screenToClient(x, y);
            return QPoint(x, y);
        };
        // Over layer 3 near the area's left edge, as the Edit menu and Ctrl+V run it.
        const Window::Rect& area = *rows().rect;
        const int x = pointAt(area.x + 20, area.y + (3 - v.firstLayer) * v.layerHeight + 5).x() - area.x;
        Edit::EditCommand::pasteObject();
        ASSERT_EQ(scene().getLayerEntry(3).objects.size(), 1u);
        EXPECT_EQ(frames(3), (std::pair{v.frameAt(x), v.frameAt(x) + 99}));
        // Over the ruler: at the current frame, on the copied layer where it fits.
        const Window::Rect& ruler = *pane().timeGauge().rect;
        pointAt(ruler.x + 20, ruler.y + 2);
        Edit::EditCommand::pasteObject();
        EXPECT_EQ(frames(0), (std::pair{0, 99}));
    });
}
