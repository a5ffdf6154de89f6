#pragma once
// The menu entry of one registered movement (section "Movement", key = its name).
#include <memory>

#include "effect/MenuDefineBase.h"
#include "effect/MovementBase.h"

namespace Effect {

class MovementDefine : public Menu::MenuDefineBase {
public:
    MovementDefine(std::shared_ptr<const MovementBase> movement, int32_t order);

    const std::u16string& getName() const override { return name; }
    // The name through the language file's Effect table when one is loaded.
    std::u16string getLabel() const override;

    const MovementBase& getMovement() const { return *movement; }
    const std::shared_ptr<const MovementBase>& getMovementPointer() const { return movement; }

private:
    std::shared_ptr<const MovementBase> movement;
    std::u16string name;
};

} // namespace Effect
