// The time control window inside the program's own start-up: a number row's timed movement
// brings it up on that item, a preset made from it is written to the user's folder, and a
// drag of a handle is one undo step that writes the same curve into X, Y and Z.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/EffectTimeSettingComponent.h"
#include "component/EffectTimeSettingControl.h"
#include "component/SettingComponent.h"
#include "component/TimelineFixture.h"
#include "control/WindowTitleControl.h"
#include "edit/EditService.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectService.h"
#include "effect/MovementParamsManager.h"
#include "platform/ui/AutomationAnswers.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include "app/SavedProject.h"

namespace {

using TestSupport::changes;
using TestSupport::Document;

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TimeSettingProgram : public TimelineTest::TimelineFixture {
protected:
    static Component::EffectTimeSettingComponent& window()
    {
        return *System::Singleton<Component::EffectTimeSettingComponent>::get();
    }
    static Component::EffectItemNumberControl& row(std::u16string_view name)
    {
        for (const auto& block : System::Singleton<Component::SettingComponent>::get()->blockList())
            for (const auto& c : block->controls)
                if (c->getItem() && c->getItem()->name == name)
                    if (auto* r = dynamic_cast<Component::EffectItemNumberControl*>(c.get()))
                        return *r;
        throw std::runtime_error("no such row");
    }
    Document saved() { return TestSupport::savedProject(folder); }
    void checkUndoRedo(const Document& before, const Document& after)
    {
        TestSupport::checkUndoRedo(folder, before, after, settle);
    }
};

TEST_F(TimeSettingProgram, TimedMovementPresetAndHandleDrag)
{
    run({{0, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        ASSERT_TRUE(window().isHidden());

        // 1. X's movement becomes the timed straight line: the window comes up on X's group.
        const auto menu = row(u"X").movementMenu();
        const auto* timed = menuEntry(menu, u"直線移動(時間制御)");
        ASSERT_TRUE(timed && timed->action);
        timed->action();
        settle();
        ASSERT_FALSE(window().isHidden());
        EXPECT_EQ(window().titleBar().title, u"図形 [X,Y,Z] 直線移動(時間制御)");
        auto& curve = window().editor();
        ASSERT_TRUE(curve.itemTarget());
        EXPECT_EQ(curve.itemTarget().item->name, u"X");
        EXPECT_EQ(curve.controlPoints().size(), 2u);
        EXPECT_EQ(curve.frameMarker(), 0.0f) << "the current frame, the object's first";

        // The target menu lists the X, Y, Z group once, checked.
        const auto targets = window().targetMenu();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets.front().text, u"図形 [X,Y,Z]");
        EXPECT_TRUE(targets.front().checked);
        // A press on an empty spot of the plot moves the current frame inside the object.
        {
            const auto plot = curve.plot();
            const auto& r = curve.fullRect;
            const QPointF centre(r.x + plot.px(0.5), r.y + plot.py(0.5));
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseAt(QEvent::MouseMove, centre, Qt::NoButton);
            mouseAt(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
            mouseAt(QEvent::MouseButtonRelease, centre, Qt::NoButton, Qt::LeftButton);
            settle();
            const int expected = int(std::lround(599.0 * int(plot.px(0.5) - 10) / plot.xs));
            EXPECT_EQ(scene().cursorFrame, expected);
            EXPECT_FLOAT_EQ(curve.frameMarker(), float(expected) / 599.0f);
        }

        // 2. A preset of the straight line: one line with an empty list.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "プリセットを作成 - 時間制御", "rows": {"プリセット名": "lin"}}])"));
        const auto presets = window().presetMenu();
        const auto* create = menuEntry(presets, u"現在の設定でプリセットを作成");
        ASSERT_TRUE(create && create->action);
        create->action();
        settle();
        const std::filesystem::path file =
            System::WideToUtf8(System::FileName::expand(u"%Default%")) + std::string("/lin.params");
        EXPECT_EQ(readAll(file), "params=\r\n");
        EXPECT_TRUE(menuEntry(window().presetMenu(), u"lin"));
        // A label "A\B" puts the preset two submenus deep.
        auto& presetTable = Effect::EffectService::get()->movementParams();
        const_cast<Effect::MovementParamsDefine*>(presetTable.find(u"lin"))->setMenuLabel(u"易\\緩");
        const auto labelled = window().presetMenu();
        const auto* outer = menuEntry(labelled, u"易");
        ASSERT_TRUE(outer);
        ASSERT_EQ(outer->submenu.size(), 1u);
        EXPECT_EQ(outer->submenu.front().text, u"緩");
        ASSERT_EQ(outer->submenu.front().submenu.size(), 1u);
        EXPECT_EQ(outer->submenu.front().submenu.front().text, u"lin");
        std::filesystem::remove(file);
        // A control character in the name is refused; with no second answer the dialog
        // that opens again is cancelled, and nothing is written.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "プリセットを作成 - 時間制御", "rows": {"プリセット名": "a\u0007b"}}])"));
        const auto again = window().presetMenu();
        menuEntry(again, u"現在の設定でプリセットを作成")->action();
        settle();
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            EXPECT_NE(entry.path().extension(), ".params") << entry.path();
        // A preset file that cannot be written (a folder stands in its place) is told to the
        // user; nothing is registered and the program goes on.
        const std::filesystem::path blocked = file.parent_path() / "blocked.params";
        std::filesystem::create_directory(blocked);
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "プリセットを作成 - 時間制御", "rows": {"プリセット名": "blocked"}}])"));
        EXPECT_NO_THROW(menuEntry(window().presetMenu(), u"現在の設定でプリセットを作成")->action());
        settle();
        EXPECT_TRUE(logHas("プリセットの保存に失敗しました"));
        EXPECT_FALSE(menuEntry(window().presetMenu(), u"blocked"));
        std::filesystem::remove(blocked);

        // 3. The first point's outgoing handle dragged right and up: one step, X, Y and Z alike.
        const Document before = saved();
        const auto& r = curve.fullRect;
        const auto plot = curve.plot();
        ASSERT_GT(plot.xs, 40);
        ASSERT_GT(plot.ys, 40);
        const QPointF handle(r.x + plot.px(0.25), r.y + plot.py(0.25));
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, handle, Qt::NoButton);
        EXPECT_EQ(curve.hover().kind, Component::TimeCurveEdit::kOutHandle);
        mouseAt(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouseAt(QEvent::MouseMove, handle + QPointF(5 * step, -3 * step), Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, handle + QPointF(20, -12), Qt::NoButton, Qt::LeftButton);
        settle();
        const Document dragged = saved();
        const Document changed = changes(before, dragged);
        ASSERT_EQ(changed.size(), 3u);
        std::string curveText;
        for (const char* key : {"0.1/X", "0.1/Y", "0.1/Z"}) {
            ASSERT_TRUE(changed.count(key)) << key;
            const std::string& value = changed.at(key);
            const auto bar = value.find('|');
            ASSERT_NE(bar, std::string::npos) << value;
            const std::string after = value.substr(bar + 1);
            EXPECT_EQ(System::splitText(after, ',').size(), 4u) << value;
            EXPECT_EQ(before.at(key) + "|" + after, value);
            if (curveText.empty())
                curveText = after;
            EXPECT_EQ(after, curveText);
        }
        checkUndoRedo(before, dragged);

        // 4. Points out of order, ends off 0 and 1: sorted and pinned for editing, while the
        // item keeps its values until the user edits.
        const std::vector<double> unordered{0.9, 1, 0.2, 0, 0.1, 0, 0.2, 0, 0.5, 0.4, 0.1, 0};
        for (auto* member : dynamic_cast<Effect::EffectItemNumber*>(curve.itemTarget().item)->group->members)
            member->easing = unordered;
        const Document loaded = saved();
        window().refreshTimeSetting(nullptr);
        ASSERT_EQ(curve.controlPoints().size(), 3u);
        EXPECT_EQ(curve.controlPoints().front(), (Component::ControlAnchor{0, 0, 0.2, 0}));
        EXPECT_EQ(curve.controlPoints()[1].x, 0.5);
        EXPECT_EQ(curve.controlPoints().back(), (Component::ControlAnchor{1, 1, 0.2, 0}));
        EXPECT_EQ(changes(loaded, saved()), Document{});

        // Focus goes and comes back: the target goes with it and comes back to X.
        edit->setFocusObject(nullptr);
        settle();
        EXPECT_FALSE(curve.itemTarget());
        EXPECT_EQ(window().titleBar().title, u"時間制御");
        edit->setFocusObject(at(0));
        settle();
        ASSERT_TRUE(curve.itemTarget());
        EXPECT_EQ(curve.itemTarget().item->name, u"X");

        // "制御点を追加" at the plot's centre: a third point with the handle 1/5, one step.
        const Document twoPoints = saved();
        curve.onMouseMove(int(curve.plot().px(0.5)), int(curve.plot().py(0.5)));
        const auto context = curve.contextMenu();
        const auto* add = menuEntry(context, u"制御点を追加");
        ASSERT_TRUE(add && add->enabled && add->action);
        EXPECT_FALSE(menuEntry(context, u"制御点を削除")->enabled);
        add->action();
        settle();
        ASSERT_EQ(curve.controlPoints().size(), 4u);
        EXPECT_DOUBLE_EQ(curve.controlPoints()[2].hx, 1.0 / 6);
        const Document added = saved();
        EXPECT_EQ(changes(twoPoints, added).size(), 3u);
        checkUndoRedo(twoPoints, added);

        // An inner point dragged to within a few pixels of the frame marker lands on it.
        edit->setCurrentFrame(180);
        settle();
        const double mark = curve.frameMarker();
        ASSERT_NEAR(mark, 180.0 / 599, 1e-6);
        {
            const auto plot = curve.plot();
            const auto& r = curve.fullRect;
            const auto& inner = curve.controlPoints()[1];
            const QPointF from(r.x + int(plot.px(inner.x)), r.y + int(plot.py(inner.y)));
            const double dx = int(plot.px(mark)) + 3 - int(plot.px(inner.x));
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseAt(QEvent::MouseMove, from, Qt::NoButton);
            ASSERT_EQ(curve.hover().kind, Component::TimeCurveEdit::kInnerPoint);
            mouseAt(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            for (int step = 1; step <= 4; ++step)
                mouseAt(QEvent::MouseMove, from + QPointF(dx * step / 4, 0), Qt::LeftButton);
            mouseAt(QEvent::MouseButtonRelease, from + QPointF(dx, 0), Qt::NoButton, Qt::LeftButton);
            settle();
            EXPECT_EQ(curve.controlPoints()[1].x, mark);
        }

        // 5. Back to no movement: the window lets the item go at the end of that edit.
        const auto movements = row(u"X").movementMenu();
        const auto* still = menuEntry(movements, u"移動無し");
        ASSERT_TRUE(still && still->action);
        still->action();
        settle();
        EXPECT_FALSE(curve.itemTarget());
        EXPECT_EQ(window().titleBar().title, u"時間制御");

        // 6. Told not to follow such changes, the hidden window stays hidden.
        window().showWindowTargetMovement = 0;
        window().setVisible(false);
        settle();
        ASSERT_TRUE(window().isHidden());
        const auto timedAgain = row(u"X").movementMenu();
        menuEntry(timedAgain, u"直線移動(時間制御)")->action();
        settle();
        EXPECT_TRUE(window().isHidden());
        EXPECT_FALSE(curve.itemTarget());
    });
}

// A point added under the resting pointer and taken away again by Ctrl+Z: the press that
// follows on the now empty spot scrubs the frame; it does not take the end point that came
// to have the removed point's place in the list.
TEST_F(TimeSettingProgram, AfterAnUndoAPressTakesWhatLiesUnderThePointer)
{
    run({{0, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        // A run before may have left the window told not to come up for a timed movement.
        window().showWindowTargetMovement = 1;
        const auto movements = row(u"X").movementMenu();
        menuEntry(movements, u"直線移動(時間制御)")->action();
        settle();
        auto& curve = window().editor();
        ASSERT_TRUE(curve.itemTarget());
        const auto plot = curve.plot();
        ASSERT_GT(plot.xs, 40);
        ASSERT_GT(plot.ys, 40);
        // Halfway along and a quarter up: clear of the straight line's points and handles.
        const int mx = int(plot.px(0.5)), my = int(plot.py(0.25));
        const QPointF at(curve.fullRect.x + mx, curve.fullRect.y + my);
        curve.onMouseMove(mx, my);
        const auto context = curve.contextMenu();
        menuEntry(context, u"制御点を追加")->action();
        settle();
        ASSERT_EQ(curve.controlPoints().size(), 3u);
        mouseAt(QEvent::MouseMove, at, Qt::NoButton);
        ASSERT_EQ(curve.hover(), (Component::TimeCurveEdit::Hit{Component::TimeCurveEdit::kInnerPoint, 1}));

        QKeyEvent undoDown(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &undoDown);
        QKeyEvent undoUp(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &undoUp);
        settle();
        ASSERT_EQ(curve.controlPoints().size(), 2u);
        EXPECT_EQ(curve.hover().kind, Component::TimeCurveEdit::kNone);

        const Document before = saved();
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 3; ++step)
            mouseAt(QEvent::MouseMove, at + QPointF(0, 8 * step), Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, at + QPointF(0, 24), Qt::NoButton, Qt::LeftButton);
        settle();
        // Only the scene's frame moved; the curve is as it was.
        for (const auto& [key, value] : changes(before, saved()))
            EXPECT_EQ(key.rfind("scene.0/", 0), 0u) << key << " " << value;
        EXPECT_EQ(curve.controlPoints().back(), (Component::ControlAnchor{1, 1, 0.25, 0.25}));
        EXPECT_EQ(scene().cursorFrame, int(std::lround(599.0 * (mx - 10) / plot.xs)));
    });
}

// The current frame's line on the curve follows its object: dragged on the timeline so that it
// starts later, the object has the unchanged current frame nearer its start; undone, back where
// it was; dragged past the frame, the line goes.
TEST_F(TimeSettingProgram, TheFrameLineFollowsAnObjectMovedOnTheTimeline)
{
    run({{0, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        window().showWindowTargetMovement = 1;
        const auto movements = row(u"X").movementMenu();
        menuEntry(movements, u"直線移動(時間制御)")->action();
        settle();
        auto& curve = window().editor();
        ASSERT_TRUE(curve.itemTarget());
        edit->setCurrentFrame(150);
        settle();
        EXPECT_FLOAT_EQ(curve.frameMarker(), 150.0f / 599.0f);

        // The object's body dragged 100 frames on (a pixel a frame at this zoom).
        auto drag = [&](int from, int to) {
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseOnRows(QEvent::MouseMove, from, 15, Qt::NoButton, Qt::NoButton);
            mouseOnRows(QEvent::MouseButtonPress, from, 15, Qt::LeftButton, Qt::LeftButton);
            mouseOnRows(QEvent::MouseMove, (from + to) / 2, 15, Qt::LeftButton, Qt::NoButton);
            mouseOnRows(QEvent::MouseMove, to, 15, Qt::LeftButton, Qt::NoButton);
            mouseOnRows(QEvent::MouseButtonRelease, to, 15, Qt::NoButton, Qt::LeftButton);
            settle();
        };
        drag(50, 150);
        ASSERT_EQ(frames(0), std::pair(100, 699));
        ASSERT_EQ(scene().cursorFrame, 150);
        EXPECT_FLOAT_EQ(curve.frameMarker(), 50.0f / 599.0f);

        edit->getUndoService()->undo();
        settle();
        ASSERT_EQ(frames(0), std::pair(0, 599));
        EXPECT_FLOAT_EQ(curve.frameMarker(), 150.0f / 599.0f);

        drag(50, 250);
        ASSERT_EQ(frames(0), std::pair(200, 799));
        EXPECT_EQ(curve.frameMarker(), -1.0f);
    });
}

} // namespace
