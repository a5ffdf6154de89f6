#pragma once
// A push button in the settings pane (kind 18). It holds no value and saves an empty text.
#include <functional>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemButton : public EffectItem {
public:
    using Handler = std::function<void(Component::EffectItemBaseControl& control)>;

    EffectItemButton(ItemList* owner, std::u16string name, Handler handler = {}, float left = 0, float right = 1);

    Handler handler;
    float left;
    float right;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
};

} // namespace Effect
