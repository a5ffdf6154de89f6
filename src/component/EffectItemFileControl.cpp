/*
 * Shows a file item's name in a field beside a header button and routes choosing and clearing. A
 * press on the header asks for a file, starting from the item's present path and filter; the clear
 * mark calls updateFile with an empty path, and updateFile hands its path to storeFile. The
 * field's text is derived from the item by shownText whenever reload runs.
 */
#include "component/EffectItemFileControl.h"

#include "component/SettingComponent.h"
#include "system/FileName.h"
#include "window/StyleBrushTable.h"

namespace Component {

EffectItemFileControl::EffectItemFileControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    header = std::make_unique<Control::TextIconButtonControl>(*children, margin, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->action = [this](Control::ButtonControl&) { chooseFile(); };
    // The effect may attach its media information to the hover of the value.
    value = std::make_unique<RowHoverPart<Control::TextClearButtonControl>>(*this, *children, 0, 0, 0, 0);
    // True only while a path is stored, so a field showing the fallback text has nothing to clear.
    value->clearFilter = [this](Control::TextClearButtonControl&) { return item && !item->path.empty(); };
    value->onClear = [this](Control::TextClearButtonControl&) { updateFile({}); };
    // A callback lets the ground follow highlightedEffect as it changes. The member is written
    // with this-> because the constructor's parameter of the same name hides it and is not
    // captured.
    value->backgroundOf = [this]() -> const Platform::Brush& {
        return brush(settings.highlightedEffect == this->effect->get() ? Window::StyleBrushTable::kGroupingSelect
                                                                 : Window::StyleBrushTable::kBackground);
    };
    reload();
}

void EffectItemFileControl::layout()
{
    header->setAnchors(margin, 0, labelWidth, -2);
    value->setAnchors(margin + labelWidth + margin, 0, -margin, -2);
    EffectItemBaseControl::layout();
}

EffectItemFileControl::~EffectItemFileControl()
{
    value.reset();
    header.reset();
}

std::u16string EffectItemFileControl::shownText(const Effect::EffectItemFile& item)
{
    if (!item.path.empty())
        return System::FileName::getFileName(item.path);
    return item.emptyText ? item.emptyText : Effect::EffectItem::displayText(u"未選択");
}

void EffectItemFileControl::reload()
{
    if (item)
        value->text = shownText(*item);
}

void EffectItemFileControl::updateFile(const std::u16string& path) { storeFile(path, true); }

void EffectItemFileControl::chooseFile()
{
    if (item)
        chooseFileFrom(item->path, item->filter);
}

} // namespace Component
