// The layer settings pane inside the real start-up with q.tvp2: its title, typed values
// stored as the layer keeps them, one undo step per drag, and Ctrl+Z.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "component/LayerSettingComponent.h"
#include "component/PanesFixture.h"
#include "component/SettingComponent.h"
#include "control/SliderInputControl.h"
#include "control/WindowTitleControl.h"
#include "edit/Layer.h"
#include "system/Singleton.h"
#include "undo/UndoItem.h"
#include "undo/UndoService.h"

namespace {

using Component::LayerSettingComponent;

LayerSettingComponent& pane() { return *System::Singleton<LayerSettingComponent>::get(); }

class LayerSettingProgram : public PanesTest::PanesFixture {
public:
    // A value typed into a row's field: one interaction.
    static void type(LayerSettingComponent::Row row, const std::u16string& text)
    {
        auto& s = pane().slider(row);
        s.applyText(text, 0);
        s.endInteraction();
    }
    static size_t undoSteps() { return Edit::EditService::get()->getUndoService()->history()->steps.size(); }
    static void key(int qtKey, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent down(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers);
        QCoreApplication::sendEvent(widget(), &up);
    }
};

TEST_F(LayerSettingProgram, TypedValuesDragsAndUndo)
{
    run([this] {
        ShownPane shown(pane());
        ASSERT_FALSE(pane().isHidden());
        EXPECT_EQ(pane().titleBar().title, u"Layer1");

        type(LayerSettingComponent::kX, u"12.5");
        type(LayerSettingComponent::kY, u"-12.5");
        type(LayerSettingComponent::kVolume, u"150");
        const std::string saved = savedProject();
        EXPECT_NE(saved.find("\nx=13\r\n"), std::string::npos);
        EXPECT_NE(saved.find("\ny=-13\r\n"), std::string::npos);
        EXPECT_NE(saved.find("\nvolume=150.000000\r\n"), std::string::npos);

        // A drag through many values is one step; back where it began, none.
        const size_t before = undoSteps();
        auto& x = pane().slider(LayerSettingComponent::kX);
        x.beginInteraction();
        for (int v = 14; v <= 40; ++v)
            x.changeRaw(v);
        x.endInteraction();
        EXPECT_EQ(undoSteps(), before + 1);
        EXPECT_EQ(pane().layer()->x, 40);
        x.beginInteraction();
        x.changeRaw(50);
        x.changeRaw(40);
        x.endInteraction();
        EXPECT_EQ(undoSteps(), before + 1);

        // Ctrl+Z reverts the last step and the pane follows.
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &ctrl);
        key(Qt::Key_Z, Qt::ControlModifier);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &ctrlUp);
        settle();
        EXPECT_EQ(pane().layer()->x, 13);
        EXPECT_EQ(x.getValue(), 13.0);
        EXPECT_TRUE(logged("Undo: 1"));
    });
}

// The sliders take the settings window's options as it holds them when the pane is made:
// the pointer stays visible while sliding unless that window hides it.
TEST_F(LayerSettingProgram, SlidersFollowTheSettingsWindowsOptions)
{
    run([] {
        auto& settings = *System::Singleton<Component::SettingComponent>::get();
        const auto kept = std::pair(settings.slideMouseHidden, settings.sliderCursorHidden);
        for (const auto& [mouseHidden, cursorHidden] : {std::pair(0, 0), std::pair(1, 1), std::pair(0, 1)}) {
            settings.slideMouseHidden = mouseHidden;
            settings.sliderCursorHidden = cursorHidden;
            pane().recreateInstance();
            for (int row = 0; row < LayerSettingComponent::kRowCount; ++row) {
                auto& s = pane().slider(LayerSettingComponent::Row(row));
                EXPECT_EQ(s.hideMouse, mouseHidden != 0) << row;
                EXPECT_EQ(s.showPositionCursor, cursorHidden == 0) << row;
            }
        }
        std::tie(settings.slideMouseHidden, settings.sliderCursorHidden) = kept;
        pane().recreateInstance();
        pane().setVisible(false);
        Window::WindowService::get()->updateLayout();
    });
}

} // namespace
