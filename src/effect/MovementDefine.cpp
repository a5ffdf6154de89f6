/*
 * Wraps a movement as a menu entry whose label is looked up at each call, not stored.
 */
#include "effect/MovementDefine.h"

#include "system/TranslateService.h"

namespace Effect {

// The base reads the name before the pointer is moved; afterwards only the member is usable, so
// movement must stay declared before name.
MovementDefine::MovementDefine(std::shared_ptr<const MovementBase> movementPointer, int32_t order)
    : Menu::MenuDefineBase("Movement", movementPointer->name, u"", order), movement(std::move(movementPointer)),
      name(movement->name)
{
}

std::u16string MovementDefine::getLabel() const
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Effect, name.c_str());
    return name;
}

} // namespace Effect
