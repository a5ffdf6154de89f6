#pragma once
// The rows of whole-number items: a label and one slider with a typed field. The integer
// row records the row's effect for undo, the layer-range row (the layers a group, camera or
// time control acts on) the focused object's layer range, which the scene rebuilds when the
// value changes. Each drag or typed entry is one undo step; only the focused object changes.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"
#include "control/SliderInputControl.h"
#include "effect/EffectItemInteger.h"

namespace Component {

class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
    EffectItemIntegerControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemIntegerControl() override;

    void layout() override;
    void reload() override;

    Control::SliderInputControl& slider() { return *input; }
    // The slider's value as the item stores it: rounded, halves away from zero.
    static int32_t storedValue(double shown);

protected:
    bool layerRange() const;
    void beginInteraction();
    void changeValue();

    std::unique_ptr<Control::TextControl> label;
    std::unique_ptr<Control::SliderInputControl> input;
};

class EffectItemLayerRangeControl : public EffectItemIntegerControl {
public:
    using EffectItemIntegerControl::EffectItemIntegerControl;
};

} // namespace Component
