#include "component/EffectItemSelectControl.h"

#include "system/Log.h"
#include "window/ListBox.h"

namespace Component {

EffectItemSelectControl::EffectItemSelectControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    label = std::make_unique<Control::TextControl>(*content, 0, 0, labelWidth, 0, bound.name,
        Control::TextControl::kLeftEllipsis);
    wheel = std::make_unique<Control::TextButtonWheelControl>(*children, 0, 0, 0, 0);
    wheel->align = Control::TextButtonControl::kLeftDropDown;
    wheel->action = [this](Control::ButtonControl&) { openList(); };
    wheel->wheelFilter = [this](Control::TextButtonWheelControl&) {
        return Window::ListBox::isOpen() && Window::ListBox::owner() == this;
    };
    wheel->onWheel = [](Control::TextButtonWheelControl&, int16_t delta) {
        Window::ListBox::step(delta < 0 ? 1 : -1);
        Window::ListBox::choose();
    };
    reload();
}

EffectItemSelectControl::~EffectItemSelectControl()
{
    if (Window::ListBox::isOpen() && Window::ListBox::owner() == this)
        Window::ListBox::close();
    wheel.reset();
    label.reset();
}

void EffectItemSelectControl::layout()
{
    wheel->setAnchors(margin + labelWidth + margin, 0, -margin, -2);
    EffectItemBaseControl::layout();
}

std::u16string EffectItemSelectControl::shownName(const Effect::EffectItemSelect& item)
{
    if (!item.list || item.list->empty())
        return {};
    if (!item.list->containsValue(item.value)) {
        // Shown as nothing rather than failing the block; the value is kept as it is.
        System::Log::warn("Component::EffectItemSelectControl::reload", "select value %d of [%s] is not in its list.",
            item.value, item.nameUtf8().c_str());
        return {};
    }
    return item.list->nameOf(item.value);
}

void EffectItemSelectControl::reload()
{
    if (item)
        wheel->caption = shownName(*item);
}

void EffectItemSelectControl::select(int32_t key)
{
    changeValue([key](Effect::EffectItemSelect& target) {
        const auto* list = target.list;
        target.value = !list || list->empty() || list->containsValue(key) ? key : list->firstValue();
    });
    reload();
    draw();
}

void EffectItemSelectControl::openList()
{
    if (!item || !item->list)
        return;
    Window::ListBox::initialize();
    for (const auto& [key, name] : item->list->getEntries()) {
        const int32_t k = key;
        Window::ListBox::addItem(name, [this, k] { select(k); }, key == item->value);
    }
    const auto& r = wheel->fullRect;
    Window::ListBox::show(window, r.x, r.y, r.width, r.height, this);
}

} // namespace Component
