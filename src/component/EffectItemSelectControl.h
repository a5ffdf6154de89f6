#pragma once
// The row of a choice item: the item's name and a button showing the chosen entry; a click
// opens the shared drop-down list of the entries, and while it is open the wheel over the
// button steps through them, each step applied at once.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"
#include "control/TextButtonControl.h"
#include "effect/EffectItemSelect.h"

namespace Component {

class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect> {
public:
    EffectItemSelectControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemSelectControl() override;

    void reload() override;
    void layout() override;
    // Stores a key (one not in an item's own list stores that list's first key).
    void select(int32_t key);
    void openList();

    // The name a row shows for a key: empty for a key its list does not hold.
    static std::u16string shownName(const Effect::EffectItemSelect& item);

    Control::TextButtonWheelControl& button() { return *wheel; }

private:
    std::unique_ptr<Control::TextControl> label;
    std::unique_ptr<Control::TextButtonWheelControl> wheel;
};

} // namespace Component
