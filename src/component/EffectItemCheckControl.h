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

private:
    std::unique_ptr<Control::CheckButtonControl> box;
    std::unique_ptr<Control::TextControl> label;
};

} // namespace Component
