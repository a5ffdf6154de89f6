#pragma once
// The object settings pane: the focused object's effects as blocks of rows, one block per
// effect (an input effect shares its block with the output that follows it), under a
// header and beside a scroll bar. It keeps the section the rows show for the current frame
// and the options of the "Setting" section that the rows read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class LayoutControl;
class ScrollBarControl;
class SliderInputControl;
} // namespace Control
namespace Effect {
class EffectBase;
class EffectItem;
}

namespace Component {

class EffectSetting;
class SettingHeader;

// Which section and key point the rows show for a frame of an object.
struct SectionState {
    int32_t shownIndex = 0;
    int32_t nearestKeyPoint = 0;
    int32_t sectionCount = 0;
    bool operator==(const SectionState&) const = default;
};

class SettingComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    SettingComponent();
    ~SettingComponent() override;

    void draw() override;
    void resize() override;
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    std::u16string getTitle() const override;
    void setVisible(bool visible) override;
    void recreateInstance() override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;

    void setTargetObject(const Edit::ObjectRef& object);
    void rebuildBlocks();
    void layoutBlocks();
    void scrollTo(int32_t position);
    void selectSectionAtFrame(int32_t frame);
    void updateItemControls();
    void onFrameChanged(int32_t frame);
    void onObjectChanged(const Edit::ObjectRef& object);
    // Folds every effect of the target while one is open, else opens them all; a way of
    // looking, so no transaction and no undo step.
    void toggleAllFolds();
    // "スライダーの移動量の設定": on OK the slider options change and the rows are built again.
    void showSliderSettingDialog();

    // What the end of an edit transaction asks of the pane.
    void resetSectionDisplay()
    {
        section.sectionCount = 0;
        stale = true;
    }
    void clearBlocks();
    void refreshState();
    // A tool window wrote these items in the transaction commit runs: only their rows are
    // reloaded and drawn again, not the whole pane (SettingRows).
    void showRowsChange(const std::vector<const Effect::EffectItem*>& written, const std::function<void()>& commit);

    static SectionState sectionAt(const Edit::Object& object, int32_t frame, int32_t viewMode);
    // The bottom margin below the last block for a pane height and row height.
    static int32_t bottomMargin(int32_t height, int32_t rowHeight);

    const Edit::ObjectRef& target() const { return targetObject; }
    const std::vector<std::unique_ptr<EffectSetting>>& blockList() const { return blocks; }
    const SectionState& sectionState() const { return section; }
    int32_t scrollPosition() const { return position; }
    Control::ScrollBarControl& scrollBar() { return *scroll; }
    SettingHeader& header() { return *headerControl; }

    // The slider options the rows share; markValue: the slider shows where its value sits
    // when "SliderCursorHidden" allows. How a drag moves a slider every slider reads itself.
    void applySliderOptions(Control::SliderInputControl& slider, bool markValue) const;

    // "Setting" options.
    int32_t sectionViewMode = 2;
    int32_t slideMouseHidden = 0;
    int32_t sliderButtonHidden = 0;
    int32_t sliderCursorHidden = 0;
    int32_t sliderMoveMode = 1;
    int32_t sliderMoveRatio = 100;
    int32_t displayPositionByFrame = 0;
    int32_t sliderDirectMove = 0;

    const Effect::EffectBase* highlightedEffect = nullptr;
    // Forgets the highlighted effect and draws its block plain again.
    void clearHighlight();
    // The block changes places with the one above (up) or below it.
    void swapBlocks(const EffectSetting& block, bool up);
    // Held by a row around a change it has drawn itself (a drag step): unless the transaction
    // also asked for the rows to be rebuilt or reloaded, the pane then leaves the others be.
    class RowDrawn {
    public:
        explicit RowDrawn(SettingComponent& pane) : pane(pane) { pane.rowDrawn = true; }
        ~RowDrawn() { pane.rowDrawn = false; }
        RowDrawn(const RowDrawn&) = delete;
        RowDrawn& operator=(const RowDrawn&) = delete;

    private:
        SettingComponent& pane;
    };
    bool rowDrawn = false;
    std::vector<std::shared_ptr<Effect::EffectBase>> clipboard;
    int32_t contentHeight = 0;
    int32_t headerHeight = 0;
    int32_t rowHeight = 0;

private:
    void buildBlocks();
    // Takes the blocks down; a drop-down list open on one of their rows is opened again from
    // the new row of its item once the rows are built anew (keepOpenList).
    void dropBlocks();
    void keepOpenList();
    // Rows built or moved under the resting pointer: the one now under it is the hovered one.
    void findPointedControl();
    void refreshAfterOption();
    int32_t currentFrame() const;
    void fillBlank();

    System::Config::Section config{"Setting"};
    std::vector<std::unique_ptr<System::Config::Int>> parameters;
    std::unique_ptr<System::Config::SectionSaver> saver;

    Edit::ObjectRef targetObject;
    SectionState section;
    int32_t position = 0;
    int32_t panOrigin = 0;
    // The rows were rebuilt or reloaded since the pane last drew them all.
    bool stale = true;
    // The item whose row had the drop-down list open when the rows were taken down.
    const Effect::EffectItem* openListItem = nullptr;
    int languageHandler = -1;

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<SettingHeader> headerControl;
    std::unique_ptr<Control::LayoutControl> blockArea;
    std::unique_ptr<Window::ControlContainer> blockContainer;
    std::unique_ptr<Control::ScrollBarControl> scroll;
    std::vector<std::unique_ptr<EffectSetting>> blocks;
};

} // namespace Component
