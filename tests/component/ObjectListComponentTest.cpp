// The object list inside the real start-up with q.tvp2: its entries and icons, entries
// reused on a frame change (and renewed for another kind of object), and the toggles.
#include <gtest/gtest.h>

#include "component/ObjectButtonControl.h"
#include "component/ObjectListComponent.h"
#include "component/PanesFixture.h"
#include "system/Singleton.h"
#include "window/StyleIconTable.h"

namespace {

using Component::ObjectListComponent;
using Icons = Window::StyleIconTable;

ObjectListComponent& pane() { return *System::Singleton<ObjectListComponent>::get(); }

class ObjectListProgram : public PanesTest::PanesFixture {
public:
    // A click at the middle of a control of the pane.
    static void clickOn(const Window::WindowControl& control)
    {
        const auto& r = control.fullRect;
        click(pane(), r.x - pane().clientRect.x + r.width / 2, r.y - pane().clientRect.y + r.height / 2);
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

} // namespace
