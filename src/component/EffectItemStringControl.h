#pragma once
// The rows of free text: a one-line editor with a label for a string item, and a multi-line
// editor of four row heights with a scroll bar for a text item. Every change of the
// editor's text (a typed character, a paste, a commit of the input method; never the
// composition shown at the caret) is one transaction and one undo step on the focused
// object's item alone.
#include <functional>
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"
#include "control/EditControl.h"
#include "control/EditScrollBarControl.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"

namespace Component {

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
public:
    EffectItemStringControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemStringControl() override;

    void layout() override;
    void reload() override;

    Control::EditControl& editor() { return *field; }

private:
    void edited();

    std::unique_ptr<Control::TextControl> label;
    std::unique_ptr<Control::EditControl> field;
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
public:
    EffectItemTextControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemTextControl() override;

    void draw() override;
    void layout() override;
    // The editor takes the item's text when they differ (a change from the text window or
    // from undo shows at the next paint).
    void follow();

    Control::EditControl& editor();

    // Opens the text window on this row's item; the text window binds it at start-up and
    // the editor's menu offers it while bound.
    static std::function<void(EffectItemTextControl&)> openTextWindow;

private:
    class Editor;
    void edited();
    // Undo and redo of this item's own typing, on whatever keys the undo commands have.
    bool filterKey(uint32_t key);

    std::unique_ptr<Editor> field;
    std::unique_ptr<Control::EditScrollBarControl> scroll;
};

} // namespace Component
