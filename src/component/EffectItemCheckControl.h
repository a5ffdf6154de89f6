#pragma once
// The row of a check item: the check and the item's name; a press anywhere on the row works
// like a click on the check.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/CheckButtonControl.h"
#include "control/DisplayControls.h"
#include "effect/EffectItemCheck.h"

namespace Component {

class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
    EffectItemCheckControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemCheckControl() override;

    void reload() override;
    // Flips the check and writes it as one undo step.
    void toggle();

    Control::CheckButtonControl& check() { return *box; }

protected:
    // asButton: a toggle button with the item's name as its caption, in the item's share of
    // the row, in place of the check and the label.
    EffectItemCheckControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item, bool asButton);

    std::unique_ptr<Control::CheckButtonControl> box;
    std::unique_ptr<Control::TextControl> label;
};

// A check shown as a toggle button; several share one line of the block.
class EffectItemCheckButtonControl : public EffectItemCheckControl {
public:
    EffectItemCheckButtonControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);

    void layout() override;
};

} // namespace Component
