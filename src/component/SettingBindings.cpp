#include "component/SettingBindings.h"

#include "component/EffectItemCheckControl.h"
#include "component/EffectItemColorControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectItemPlainControl.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"

namespace Component {

std::shared_ptr<EffectItemBaseControl> createItemControl(Effect::EffectItem& item, void* parent,
    const std::shared_ptr<Effect::EffectBase>& effect)
{
    auto& block = *static_cast<EffectSetting*>(parent);
    // Rows reach their effect through the block, which keeps it alive.
    const std::shared_ptr<Effect::EffectBase>* ref = effect == block.companion ? &block.companion : &block.effect;
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(&item))
        return number->shown ? std::make_shared<EffectItemNumberControl>(block, ref, item) : nullptr;
    if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item))
        return check->shown ? std::make_shared<EffectItemCheckControl>(block, ref, item) : nullptr;
    if (dynamic_cast<Effect::EffectItemColor*>(&item))
        return std::make_shared<EffectItemColorControl>(block, ref, item);
    if (item.kind == Effect::kItemSelect && dynamic_cast<Effect::EffectItemSelect*>(&item))
        return std::make_shared<EffectItemSelectControl>(block, ref, item);
    switch (item.kind) {
    case Effect::kItemHiddenInteger:
    case Effect::kItemData:
    case Effect::kItemScriptValue:
    case Effect::kItemScriptTable:
        return nullptr;
    default:
        return std::make_shared<EffectItemPlainControl>(block, ref, item);
    }
}

SettingBindings::SettingBindings(SettingComponent& pane, Edit::EditService& edit) : edit(edit)
{
    edit.hooks.resetSectionDisplay = [&pane] { pane.resetSectionDisplay(); };
    edit.hooks.refreshSetting = [&pane] { pane.clearBlocks(); };
    edit.hooks.refreshSettingState = [&pane] { pane.refreshState(); };
    Effect::EffectItem::setControlFactory(&createItemControl);
}

SettingBindings::~SettingBindings()
{
    Effect::EffectItem::setControlFactory(nullptr);
    edit.hooks.resetSectionDisplay = nullptr;
    edit.hooks.refreshSetting = nullptr;
    edit.hooks.refreshSettingState = nullptr;
}

} // namespace Component
