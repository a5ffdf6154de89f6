/*
 * Puts a single button into an effect row and turns its press into either a handler call or a
 * popup of choices. The constructors create the button with empty bounds and copy the item's left
 * and right fractions; its position comes later, when layout calls placeShareButton and then the
 * base layout. In the choice variant a press builds the menu afresh, a picked entry goes through
 * select, and reload derives the caption from the item's value. Both rows tolerate a null item:
 * the press then runs no handler, or hands showPopup an empty list.
 */
#include "component/EffectItemButtonControl.h"

#include "component/EffectItemSelectControl.h"
#include "component/PopupEntries.h"

namespace Component {

void placeShareButton(Window::WindowControl& button, float left, int32_t margin)
{
    button.setAnchors(left > 0.0f ? 0 : margin, 0, -margin, -2);
}

EffectItemButtonControl::EffectItemButtonControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    body = std::make_unique<Control::TextButtonControl>(*children, 0, 0, 0, 0);
    body->caption = bound.getDisplayName();
    body->action = [this](Control::ButtonControl&) { click(); };
    if (item) {
        leftFraction = item->left;
        rightFraction = item->right;
    }
}

EffectItemButtonControl::~EffectItemButtonControl() { body.reset(); }

void EffectItemButtonControl::layout()
{
    placeShareButton(*body, leftFraction, margin);
    EffectItemBaseControl::layout();
}

void EffectItemButtonControl::click()
{
    // Any edit is the handler's own; a copy survives a handler that rebuilds the rows.
    if (item)
        if (auto handler = item->handler)
            handler(*this);
}

EffectItemSelectButtonControl::EffectItemSelectButtonControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    body = std::make_unique<Control::TextButtonControl>(*children, 0, 0, 0, 0);
    body->action = [this](Control::ButtonControl&) { showPopup(choiceMenu()); };
    if (item) {
        leftFraction = item->left;
        rightFraction = item->right;
    }
    // Comes after the button is created, because reload writes straight into its caption.
    reload();
}

EffectItemSelectButtonControl::~EffectItemSelectButtonControl() { body.reset(); }

void EffectItemSelectButtonControl::layout()
{
    placeShareButton(*body, leftFraction, margin);
    EffectItemBaseControl::layout();
}

void EffectItemSelectButtonControl::reload()
{
    if (item)
        body->caption = EffectItemSelectControl::shownName(*item);
}

std::vector<Window::MenuEntry> EffectItemSelectButtonControl::choiceMenu()
{
    std::vector<Window::MenuEntry> entries;
    if (!item || !item->list)
        return entries;
    for (const auto& [key, name] : item->list->getEntries()) {
        Window::MenuEntry e;
        // The choices speak the language of the item's name and of the button's caption.
        e.text = Effect::EffectItem::displayText(name);
        e.radio = true;
        // Compared with the value at the time of the press, since the list is rebuilt for each
        // popup; with value 2, an entry with key 2 is the marked one.
        e.checked = key == item->value;
        e.action = [this, k = key] { select(k); };
        entries.push_back(std::move(e));
    }
    return entries;
}

void EffectItemSelectButtonControl::select(int32_t key)
{
    // The key is resolved against the list of the item the lambda is given, not against this row's
    // list.
    changeValue([key](Effect::EffectItemSelectButton& target) { target.value = EffectItemSelectControl::listedKey(target.list, key); });
}

} // namespace Component
