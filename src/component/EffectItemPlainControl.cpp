/*
 * Shows an item's display name beside its text form, which is read once on construction and again
 * on each reload; nothing here writes to the item.
 */
#include "component/EffectItemPlainControl.h"

#include "system/Text.h"

namespace Component {

EffectItemPlainControl::EffectItemPlainControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    label = std::make_unique<Control::TextControl>(*content, 0, 0, labelWidth, 0, bound.getDisplayName(),
        Control::TextControl::kLeftEllipsis);
    value = std::make_unique<Control::TextControl>(*content, labelWidth + margin, 0, 0, 0, u"",
        Control::TextControl::kLeftEllipsis);
    reload();
}

EffectItemPlainControl::~EffectItemPlainControl()
{
    // Released in reverse order of creation, before the base class whose content they were built
    // on.
    value.reset();
    label.reset();
}

void EffectItemPlainControl::reload()
{
    value->text = System::Utf8ToWide(item->toString());
}

} // namespace Component
