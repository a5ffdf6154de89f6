/*
 * Links numeric items to one group object and keeps a flag saying whether they act together.
 * Copying, comparing and saving deal with that flag alone, never with the members. The label and
 * the anchor rule are worked out from the members on each call, through plain pointers, so the
 * members must still exist then.
 */
#include "effect/EffectItemNumberGroup.h"

#include <algorithm>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "system/TranslateService.h"

namespace Effect {

EffectItemNumberGroup::EffectItemNumberGroup(ItemList* owner, std::vector<EffectItemNumber*> members, bool grouped)
    : EffectItem(owner, kItemNumberGroup, u"Group"), members(std::move(members)), grouped(grouped)
{
    // The parameter of the same name has been moved from, so the loop has to go through
    // this->members to reach the items.
    for (EffectItemNumber* member : this->members)
        member->group = this;
}

void EffectItemNumberGroup::copyFrom(const EffectItem& other)
{
    grouped = same<EffectItemNumberGroup>(other).grouped;
}

bool EffectItemNumberGroup::equals(const EffectItem& other) const
{
    return grouped == same<EffectItemNumberGroup>(other).grouped;
}

std::unique_ptr<EffectItem> EffectItemNumberGroup::clone() const
{
    // The clone lists the same members without taking them over.
    auto copy = std::unique_ptr<EffectItemNumberGroup>(new EffectItemNumberGroup(nullptr, {}, grouped));
    // Assigned after construction because the constructor would redirect each member's group
    // pointer to the copy.
    copy->members = members;
    copy->name = name;
    copy->notify = notify;
    return copy;
}

std::string EffectItemNumberGroup::toString() const
{
    return grouped ? "1" : "0";
}

void EffectItemNumberGroup::fromString(std::string_view text)
{
    grouped = parseItemInteger(text) != 0;
}

std::u16string EffectItemNumberGroup::getLabel() const
{
    std::u16string label = u"[";
    const auto* translate = Translate::TranslateService::isActive() ? Translate::TranslateService::get() : nullptr;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            label += u',';
        const char16_t* text = members[i]->name.c_str();
        if (translate)
            text = translate->translate(Translate::TranslateService::Effect, text);
        label += text;
    }
    label += u']';
    return label;
}

bool EffectItemNumberGroup::isAnchorEditable(const ObjectFrame& frame) const
{
    if (members.empty())
        return true;
    // On a tie the first of the largest wins: with 2, 3 and 3 values the second member decides.
    const EffectItemNumber* widest = *std::max_element(members.begin(), members.end(),
        [](const EffectItemNumber* a, const EffectItemNumber* b) { return a->values.size() < b->values.size(); });
    return widest->isAnchorEditable(frame);
}

} // namespace Effect
