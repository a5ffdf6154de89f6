#pragma once
// A read-only row for items whose own editing row is not there yet: the item's name and its
// value as saved, so every item of an effect shows.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"

namespace Component {

class EffectItemPlainControl : public EffectItemControl<Effect::EffectItem> {
public:
    EffectItemPlainControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemPlainControl() override;

    void reload() override;

    const std::u16string& text() const { return value->text; }

private:
    std::unique_ptr<Control::TextControl> label, value;
};

} // namespace Component
