#include "component/EffectItemFileControl.h"

#include "component/SettingComponent.h"
#include "system/FileName.h"
#include "window/StyleBrushTable.h"

namespace Component {

namespace {

// The value hands its hover to the row, which shows what the effect attached (the media
// information of a movie).
class FileValueControl : public Control::TextClearButtonControl {
public:
    FileValueControl(Window::ControlContainer& parent, EffectItemBaseControl& row)
        : TextClearButtonControl(parent, 0, 0, 0, 0), row(row)
    {
    }
    void onMouseHover() override { row.onMouseHover(); }

private:
    EffectItemBaseControl& row;
};

} // namespace

EffectItemFileControl::EffectItemFileControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    header = std::make_unique<Control::TextIconButtonControl>(*children, margin, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->action = [this](Control::ButtonControl&) { chooseFile(); };
    value = std::make_unique<FileValueControl>(*children, *this);
    value->clearFilter = [this](Control::TextClearButtonControl&) { return item && !item->path.empty(); };
    value->onClear = [this](Control::TextClearButtonControl&) { updateFile({}); };
    value->backgroundOf = [this]() -> const Platform::Brush& {
        return brush(settings.highlightedEffect == this->effect->get() ? Window::StyleBrushTable::kGroupingSelect
                                                                 : Window::StyleBrushTable::kBackground);
    };
    // The inputs that read files tell about them while the value is hovered; the others
    // do not answer the request.
    attachMediaInfoHover();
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
    return item.emptyText ? item.emptyText : u"未選択";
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
