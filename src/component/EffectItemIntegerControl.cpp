#include "component/EffectItemIntegerControl.h"

#include <cmath>

#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"

namespace Component {

EffectItemIntegerControl::EffectItemIntegerControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    label = std::make_unique<Control::TextControl>(*content, 0, 0, labelWidth, 0, bound.getDisplayName(),
        Control::TextControl::kLeftEllipsis);
    input = std::make_unique<Control::SliderInputControl>(*children, 0, 0, 0);
    // The layer range keeps the slider's own value mark.
    settings.applySliderOptions(*input, !layerRange());
    if (layerRange())
        input->zeroText = u"---";
    else if (item && item->zeroText)
        input->zeroText = item->zeroText;
    input->onBegin = [this](Control::SliderInputControl&) { beginInteraction(); };
    input->onValueChanged = [this](Control::SliderInputControl&) { changeValue(); };
    input->onEnd = [this](Control::SliderInputControl&) { endGesture(); };
    block.joinFocusGroup(input->field());
    if (!item)
        return;
    input->setRange(item->defaultValue, item->minimum, item->maximum, 1);
    if (!item->enabled) {
        // Greyed: the name in the disabled colour, the slider empty, and no input.
        label->textBrush = &brush(Window::StyleBrushTable::kTextDisable);
        input->enabled = false;
    }
    reload();
}

EffectItemIntegerControl::~EffectItemIntegerControl()
{
    input.reset();
    label.reset();
}

bool EffectItemIntegerControl::layerRange() const { return item && item->kind == Effect::kItemLayerRange; }

int32_t EffectItemIntegerControl::storedValue(double shown) { return int32_t(std::lround(shown)); }

void EffectItemIntegerControl::layout()
{
    input->setAnchors(margin + labelWidth + margin, 0, -margin, -2);
    EffectItemBaseControl::layout();
}

void EffectItemIntegerControl::reload()
{
    if (item)
        input->setValue(item->value);
}

void EffectItemIntegerControl::beginInteraction()
{
    auto* undo = Undo::UndoService::get();
    if (!undo || !item || !target())
        return;
    if (!layerRange()) {
        beginGesture();
        return;
    }
    gestureOpen = true;
    undo->openStep();
    undo->addObjectLayerRange(target());
}

void EffectItemIntegerControl::changeValue()
{
    const Edit::ObjectRef& object = target();
    if (!item || !object)
        return;
    const int32_t v = storedValue(input->getValue());
    // The slider has drawn the new value; the pane need not paint the other rows for it.
    const SettingComponent::RowDrawn drawn(settings);
    Edit::UpdateSection section;
    beginChange(section);
    item->value = v;
    if (layerRange()) {
        // The layers the object acts on are indexed by the scene; it rebuilds them at the end.
        section.rebuildScene = true;
        if (const auto& scene = Edit::EditService::get()->getCurrentScene(); scene && object->layer >= 0)
            scene->getLayerEntry(object->layer).rangesDirty = true;
    }
}

} // namespace Component
