/*
 * Shows a boolean item as a check with a label or as one toggle button, with the item, not the
 * button, holding the state. Clicks on the button and presses on the row both end in toggle, which
 * computes the new state from the item and passes it to changeValue; reload copies the item's
 * value back into the box. A disabled item is greyed in the constructor and also refused in
 * toggle.
 */
#include "component/EffectItemCheckControl.h"

#include "component/EffectItemButtonControl.h"
#include "window/StyleBrushTable.h"

namespace Component {

EffectItemCheckControl::EffectItemCheckControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemCheckControl(block, effect, bound, false)
{
}

EffectItemCheckControl::EffectItemCheckControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound, bool asButton)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    // With asButton false, or an item of another class, this yields null and the plain check is
    // built. Only that branch creates label, hence the test before its brush is changed.
    if (auto* button = asButton ? dynamic_cast<Effect::EffectItemCheckButton*>(item) : nullptr) {
        auto toggleButton =
            std::make_unique<RowHoverPart<Control::CheckTextButtonControl>>(*this, *children, 0, 0, 0, 0);
        toggleButton->caption = button->getDisplayName();
        box = std::move(toggleButton);
        leftFraction = button->left;
        rightFraction = button->right;
    } else {
        // The box a row's height wide at the left of the content, the name a margin after it.
        const int32_t r = rowHeight();
        box = std::make_unique<RowHoverPart<Control::CheckButtonControl>>(*this, *content, 0, 0, r, 0);
        label = std::make_unique<RowGroundPart<Control::TextControl>>(*this, *content, r + margin, 0, 0, 0,
            item ? item->getDisplayName() : u"", Control::TextControl::kLeft);
    }
    // With the item off, a click has set checked to true; it returns to false and toggle then asks
    // for true. If toggle refuses, the box still agrees with the item.
    box->setOnChange([this](Control::ButtonControl&) {
        // The button flipped itself already; the item decides, so flip it back first.
        box->checked = !box->checked;
        toggle();
    });
    pressHandler = [this] { toggle(); };
    if (item && !item->enabled) {
        box->enabled = false;
        if (label)
            label->textBrush = &brush(Window::StyleBrushTable::kTextDisable);
    }
    reload();
}

EffectItemCheckButtonControl::EffectItemCheckButtonControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemCheckControl(block, effect, bound, true)
{
}

void EffectItemCheckButtonControl::layout()
{
    placeShareButton(*box, leftFraction, margin);
    EffectItemBaseControl::layout();
}

EffectItemCheckControl::~EffectItemCheckControl()
{
    label.reset();
    box.reset();
}

void EffectItemCheckControl::reload()
{
    if (item)
        box->checked = item->value;
}

void EffectItemCheckControl::toggle()
{
    if (!item || !item->enabled)
        return;
    // Worked out once from this row's item, so an item given to the lambda receives this state
    // instead of flipping its own.
    const bool on = !item->value;
    changeValue([on](Effect::EffectItemCheck& i) { i.value = on; });
}

} // namespace Component
