#pragma once
// One block of the settings pane: a header row with the effect's name and its checks, and
// below it a row per shown item of the effect (an input effect's block also holds the
// rows of the output effect that follows it). The block owns its rows and rebuilds them
// when it unfolds.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "control/ButtonControl.h"
#include "control/CheckButtonControl.h"
#include "control/EditControl.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Component {

class EffectItemBaseControl;
class EffectSettingHeader;
class SettingComponent;

class EffectSetting : public Window::WindowControlRenderTarget {
public:
    EffectSetting(SettingComponent& settings, Window::ControlContainer& container,
        std::shared_ptr<Effect::EffectBase> effect, std::shared_ptr<Effect::EffectBase> companion);
    ~EffectSetting() override;

    void draw() override;
    void resize() override;
    void onContextMenu(int32_t x, int32_t y) override;
    // A filter between filters can be dragged up and down among them: the press marks the
    // block, each place it passes is a swap, and the whole drag is one undo step.
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRelease() override;
    // A shortcut key ends the drag where it is: the swaps made so far stay one step.
    void onDragCancel() override { onRelease(); }
    void clearHighlight();
    std::vector<Window::MenuEntry> contextMenu();
    // The header's switch button, shown for a filter, an input (a block with a companion) and a
    // scene change: the entries of the same label, this one checked; choosing one switches to it.
    std::vector<Window::MenuEntry> switchMenu() const;
    Control::BitmapButtonControl* switchButton() const;
    EffectSettingHeader& headerControl() const { return *headerRow; }

    // Builds the rows again; the effect then sets its item states and reaches its rows.
    void buildRows();
    // What start-up adds to an effect's own setup of its rows, for effects whose classes the
    // pane does not know (the movie input's frame display and colour-space icon).
    using SetupHook = std::function<void(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>& effect)>;
    static SetupHook setupHook;
    EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
    // The typed fields of the block's rows hand the keyboard on in row order (Tab forward,
    // Shift+Tab back); the rows join as they are built.
    void joinFocusGroup(Control::EditFocusGroup& editor) { editor.join(editors); }
    Window::ControlContainer& rowContainer() { return *rows; }
    // Sets the checks from the effect's marks and asks every row to copy its item's value.
    void reloadState();
    // Folding is a way of looking, not an edit: the effect keeps the mark in the project,
    // but no transaction and no undo step is made.
    void toggleFold();
    bool folded() const { return effect->hidden; }
    // The whole object, when this is the first block (or there are none), else this effect.
    void saveAlias();
    // Every item back to the effect's defaults, one undo step.
    void setDefaultSetting();
    // The current values become the effect's defaults, or the defaults go back to the
    // built-in ones (reset).
    void saveDefaults(bool reset);

    // The effect clipboard of the pane: cut and copy hold a copy of this effect, cut-after
    // and copy-after this block's effect and those of the blocks below it; paste puts new
    // effects with the held values after this one, one undo step.
    void cutEffect();
    void copyEffect();
    void pasteEffect();
    void cutAfterEffect();
    void copyAfterEffect();

    // A file dragged onto the block goes to its first file row when the effect takes it.
    bool onFileDragOver(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    bool onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record) override;

    int32_t headerHeight() const { return header; }

    SettingComponent& settings;
    std::shared_ptr<Effect::EffectBase> effect, companion;
    std::vector<std::shared_ptr<EffectItemBaseControl>> controls;

private:
    // The transaction that changes the object's effect list: one undo step recording it.
    static void beginEffectListEdit(Edit::UpdateSection& section, const Edit::ObjectRef& object);
    bool isFirstBlock() const;
    std::vector<std::shared_ptr<Effect::EffectBase>> effectsFromHere() const;
    // The block's first file or figure row, when its effect accepts the file.
    EffectItemBaseControl* fileRow(const std::u16string& path) const;

    int32_t header;
    std::unique_ptr<Window::ControlContainer> rows;
    std::unique_ptr<EffectSettingHeader> headerRow;
    // The drag's undo step is open: it stays open across its swaps until the release.
    bool dragUndoOpen = false;
    // The effect's place in the object's chain (the chain's size when it is not there).
    size_t chainPosition() const;
    bool isFilterAt(size_t position) const;
    void moveAmongFilters(bool up);
    std::shared_ptr<Control::EditFocusGroup::Members> editors;
};

} // namespace Component
