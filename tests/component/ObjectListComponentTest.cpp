// The object list inside the real start-up with q.tvp2: its entries and icons, entries
// reused on a frame change (and renewed for another kind of object), and the toggles.
#include <gtest/gtest.h>

#include "component/ObjectButtonControl.h"
#include "component/ObjectListComponent.h"
#include "component/PanesFixture.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/StyleIconTable.h"

namespace {

using Component::ObjectListComponent;
using Icons = Window::StyleIconTable;

ObjectListComponent& pane() { return *System::Singleton<ObjectListComponent>::get(); }

class ObjectListProgram : public PanesTest::PanesFixture {
public:
    // A click at the middle of a control of the pane, with the keys held.
    static void clickOn(const Window::WindowControl& control, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const auto& r = control.fullRect;
        const int x = r.x - pane().clientRect.x + r.width / 2, y = r.y - pane().clientRect.y + r.height / 2;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(pane(), QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton, keys);
        mouse(pane(), QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, keys);
        mouse(pane(), QEvent::MouseButtonRelease, x, y, Qt::NoButton, Qt::LeftButton, keys);
        settle();
    }
};

TEST_F(ObjectListProgram, ListsObjectsUnderTheFrameAndTogglesThem)
{
    run([this] {
        ASSERT_FALSE(pane().isHidden());
        ASSERT_EQ(pane().entryCount(), 2u);
        EXPECT_EQ(pane().entry(0)->iconIndex(), Icons::kPicture);
        EXPECT_EQ(pane().entry(1)->iconIndex(), Icons::kSpeaker);
        EXPECT_TRUE(pane().entry(0)->lockButton().visible);
        EXPECT_FALSE(pane().entry(1)->lockButton().visible); // no lock for audio
        EXPECT_EQ(pane().entry(0)->visibilityButton().toolTip, u"オブジェクトの表示・非表示");

        // The figure's toggles write its first effect.
        clickOn(pane().entry(0)->visibilityButton());
        clickOn(pane().entry(0)->lockButton());
        const std::string saved = savedProject();
        const size_t figure = saved.find("[0.0]");
        ASSERT_NE(figure, std::string::npos);
        const std::string first = saved.substr(figure, saved.find("[0.1]") - figure);
        EXPECT_NE(first.find("effect.disable=1"), std::string::npos) << first;
        EXPECT_NE(first.find("display.lock=1"), std::string::npos) << first;

        // A plain click on an entry focuses its object.
        clickOn(*pane().entry(1));
        EXPECT_EQ(scene().focusObject, pane().entry(1)->object());

        // Frame 50: only the audio object.
        Edit::EditService::get()->setCurrentFrame(50);
        settle();
        ASSERT_EQ(pane().entryCount(), 1u);
        EXPECT_EQ(pane().entry(0)->iconIndex(), Icons::kSpeaker);
        // Another frame with as many objects reuses the entry.
        const auto made = pane().createdEntries();
        Edit::EditService::get()->setCurrentFrame(60);
        settle();
        EXPECT_EQ(pane().createdEntries(), made);
    });
}

TEST_F(ObjectListProgram, AReusedEntryTakesTheLockAndTooltipOfItsNewObject)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 29, {"図形\n図形の種類=四角形", "標準描画"});
    project += TestSupport::object(1, 0, 30, 59, {"音声ファイル", "音声再生"});
    project += TestSupport::object(2, 0, 60, 89, {"ぼかし"});
    run(
        [] {
            ASSERT_EQ(pane().entryCount(), 1u);
            auto* entry = pane().entry(0);
            EXPECT_TRUE(entry->lockButton().visible);
            Edit::EditService::get()->setCurrentFrame(40);
            settle();
            ASSERT_EQ(pane().entry(0), entry);
            EXPECT_EQ(entry->iconIndex(), Icons::kSpeaker);
            EXPECT_FALSE(entry->lockButton().visible);
            Edit::EditService::get()->setCurrentFrame(70);
            settle();
            ASSERT_EQ(pane().entry(0), entry);
            EXPECT_EQ(entry->iconIndex(), Icons::kSparkles);
            EXPECT_TRUE(entry->lockButton().visible);
            EXPECT_EQ(entry->visibilityButton().toolTip, u"フィルタ効果の有効・無効");
        },
        project);
}

// The toggles reach the whole object: every effect of a locked object is locked, every
// effect of a disabled filter object disabled, only the first of another object. With Ctrl
// on a selected object they reach the whole selection; each change is one undo step.
TEST_F(ObjectListProgram, TogglesActOnWholeObjectsAndWithCtrlOnTheSelection)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 29, {"図形", "標準描画", "ぼかし"});
    project += TestSupport::object(1, 1, 0, 29, {"図形", "標準描画"});
    project += TestSupport::object(2, 2, 0, 29, {"ぼかし"});
    run(
        [this] {
            ASSERT_EQ(pane().entryCount(), 3u);
            auto flag = [](const std::string& saved, const std::string& section, const std::string& key) {
                const size_t at = saved.find("[" + section + "]");
                if (at == std::string::npos)
                    return false;
                const size_t end = saved.find("\n[", at + 1);
                const size_t found = saved.find("\n" + key + "=1", at);
                return found != std::string::npos && found < end;
            };
            clickOn(pane().entry(0)->lockButton());
            std::string saved = savedProject();
            for (const char* section : {"0.0", "0.1", "0.2"})
                EXPECT_TRUE(flag(saved, section, "display.lock")) << section;
            EXPECT_FALSE(flag(saved, "1.0", "display.lock"));
            EXPECT_TRUE(pane().entry(0)->lockButton().checked);
            Edit::EditService::get()->getUndoService()->undo();
            settle();
            saved = savedProject();
            for (const char* section : {"0.0", "0.1", "0.2"})
                EXPECT_FALSE(flag(saved, section, "display.lock")) << section;
            EXPECT_FALSE(pane().entry(0)->lockButton().checked);

            clickOn(pane().entry(2)->visibilityButton());
            EXPECT_TRUE(flag(savedProject(), "2.0", "effect.disable"));
            Edit::EditService::get()->getUndoService()->undo();
            settle();

            // Objects 0 and 1 selected; Ctrl held on 1's box: both lose their first effect,
            // the filter object stays.
            auto* edit = Edit::EditService::get();
            edit->selectObject(nullptr, pane().entry(0)->object(), false);
            edit->selectObject(nullptr, pane().entry(1)->object(), false);
            clickOn(pane().entry(1)->visibilityButton(), Qt::ControlModifier);
            saved = savedProject();
            EXPECT_TRUE(flag(saved, "0.0", "effect.disable"));
            EXPECT_FALSE(flag(saved, "0.2", "effect.disable"));
            EXPECT_TRUE(flag(saved, "1.0", "effect.disable"));
            EXPECT_FALSE(flag(saved, "2.0", "effect.disable"));
            EXPECT_TRUE(logged("set enable effect num=2 enable=0"));
            Edit::EditService::get()->getUndoService()->undo();
            settle();
            // Without Ctrl only the clicked object, selected or not.
            clickOn(pane().entry(1)->visibilityButton());
            saved = savedProject();
            EXPECT_FALSE(flag(saved, "0.0", "effect.disable"));
            EXPECT_TRUE(flag(saved, "1.0", "effect.disable"));
        },
        project);
}

} // namespace
