/*
 * Resolves an item target to the number item it edits, builds the title for its curve and writes
 * curve values back. An active group is treated as one unit: the title names all its members and a
 * write reaches all of them. Other number items are handled alone.
 */
#include "component/ItemTarget.h"

#include <algorithm>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "system/TranslateService.h"

namespace Component {

namespace {

std::u16string effectText(const char16_t* text)
{
    // The text passes through unchanged while no translation service is active.
    if (Translate::TranslateService::isActive())
        text = Translate::TranslateService::get()->translate(Translate::TranslateService::Effect, text);
    return text;
}

} // namespace

Effect::EffectItemNumber* ItemTarget::number() const { return dynamic_cast<Effect::EffectItemNumber*>(item); }

std::u16string ItemTarget::getCurveTitle() const
{
    if (!item || !effect)
        return {};
    const Effect::EffectBase* named = effect.get();
    if (effect->type == Effect::EffectBase::kOutput && object && !object->effects.empty())
        named = object->effects.front().get();
    std::u16string title = effectText(named->name) + u" [";
    const auto* n = number();
    if (n && n->group && n->group->grouped && !n->group->members.empty()) {
        const auto& members = n->group->members;
        const auto at = std::find(members.begin(), members.end(), n);
        // The list is rotated to start at the edited item: for members X, Y, Z and item Y, first
        // is 1 and the title ends in "[Y,Z,X]". An item not found among the members starts the
        // list at 0.
        const size_t first = at == members.end() ? 0 : size_t(at - members.begin());
        for (size_t k = 0; k < members.size(); ++k) {
            if (k)
                title += u',';
            title += effectText(members[(first + k) % members.size()]->name.c_str());
        }
    } else {
        title += effectText(item->name.c_str());
    }
    return title + u"]";
}

void ItemTarget::setCurveValues(const std::vector<double>& values) const
{
    auto* n = number();
    if (!n)
        return;
    // The values replace each member's whole easing list, so the group's curves stay equal.
    if (n->group && n->group->grouped) {
        for (auto* member : n->group->members)
            member->easing = values;
        return;
    }
    n->easing = values;
}

bool ItemTarget::isAlive() const
{
    // A negative layer marks an object that is on no layer. The effect is matched by identity, so
    // an equal copy in the list does not count.
    if (!object || !effect || object->layer < 0)
        return false;
    return std::any_of(object->effects.begin(), object->effects.end(),
        [this](const Undo::EffectRef& e) { return e == effect; });
}

Effect::EffectItemNumber* curveItem(Effect::EffectItem* item)
{
    // The kind is tested before the cast, and a number item without a movement or a time control
    // gives null.
    if (!item || item->kind != Effect::kItemNumber)
        return nullptr;
    auto* n = dynamic_cast<Effect::EffectItemNumber*>(item);
    return n && n->movement && n->movement->timeControl ? n : nullptr;
}

} // namespace Component
