#include "component/SettingBindings.h"

#include "component/EffectItemButtonControl.h"
#include "component/EffectItemCheckControl.h"
#include "component/EffectItemColorControl.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemIntegerControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectItemPlainControl.h"
#include "component/EffectItemSceneControl.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectItemStringControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "component/SettingRows.h"
#include "control/SliderInputControl.h"
#include "edit/EditService.h"
#include "system/Singleton.h"

namespace Component {

namespace {

// The row of a kind, when the item is of the class the row edits.
template <class Row, class Item>
std::shared_ptr<EffectItemBaseControl> rowFor(Effect::EffectItem& item, EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* ref)
{
    // An item of another class under the kind's code still shows, read-only.
    if (!dynamic_cast<Item*>(&item))
        return std::make_shared<EffectItemPlainControl>(block, ref, item);
    return std::make_shared<Row>(block, ref, item);
}

} // namespace

std::shared_ptr<EffectItemBaseControl> createItemControl(Effect::EffectItem& item, void* parent,
    const std::shared_ptr<Effect::EffectBase>& effect)
{
    auto& block = *static_cast<EffectSetting*>(parent);
    // Rows reach their effect through the block, which keeps it alive.
    const std::shared_ptr<Effect::EffectBase>* ref = effect == block.companion ? &block.companion : &block.effect;
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(&item))
        return number->shown ? std::make_shared<EffectItemNumberControl>(block, ref, item) : nullptr;
    if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item)) {
        if (!check->shown)
            return nullptr;
        if (dynamic_cast<Effect::EffectItemCheckButton*>(check))
            return std::make_shared<EffectItemCheckButtonControl>(block, ref, item);
        return std::make_shared<EffectItemCheckControl>(block, ref, item);
    }
    if (dynamic_cast<Effect::EffectItemColor*>(&item))
        return std::make_shared<EffectItemColorControl>(block, ref, item);
    if (auto* integer = dynamic_cast<Effect::EffectItemInteger*>(&item); integer && !integer->shown)
        return nullptr;
    switch (item.kind) {
    case Effect::kItemSelect:
        return rowFor<EffectItemSelectControl, Effect::EffectItemSelect>(item, block, ref);
    case Effect::kItemSelectButton:
        return rowFor<EffectItemSelectButtonControl, Effect::EffectItemSelectButton>(item, block, ref);
    case Effect::kItemFont:
        return rowFor<EffectItemFontSelectControl, Effect::EffectItemFontSelect>(item, block, ref);
    case Effect::kItemFigure:
    case Effect::kItemScriptFigure:
        return rowFor<EffectItemComboFileControl, Effect::EffectItemComboFile>(item, block, ref);
    case Effect::kItemMask:
        return rowFor<EffectItemMaskSelectControl, Effect::EffectItemMaskSelect>(item, block, ref);
    case Effect::kItemFile:
        return rowFor<EffectItemFileControl, Effect::EffectItemFile>(item, block, ref);
    case Effect::kItemString:
        return rowFor<EffectItemStringControl, Effect::EffectItemString>(item, block, ref);
    case Effect::kItemText:
        return rowFor<EffectItemTextControl, Effect::EffectItemText>(item, block, ref);
    case Effect::kItemInteger:
        return rowFor<EffectItemIntegerControl, Effect::EffectItemInteger>(item, block, ref);
    case Effect::kItemLayerRange:
        return rowFor<EffectItemLayerRangeControl, Effect::EffectItemLayerRange>(item, block, ref);
    case Effect::kItemScene:
        return rowFor<EffectItemSceneControl, Effect::EffectItemScene>(item, block, ref);
    case Effect::kItemButton:
        return rowFor<EffectItemButtonControl, Effect::EffectItemButton>(item, block, ref);
    // Kinds edited through other rows (the number group through its members' menus, the
    // YUV setting through the movie's file row) or never shown have no row of their own.
    case Effect::kItemHiddenInteger:
    case Effect::kItemNumberGroup:
    case Effect::kItemYUV:
    case Effect::kItemData:
    case Effect::kItemScriptValue:
    case Effect::kItemScriptTable:
        return nullptr;
    default:
        return std::make_shared<EffectItemPlainControl>(block, ref, item);
    }
}

SettingBindings::SettingBindings(Edit::EditService& edit) : edit(edit)
{
    // Each through the holder: the pane is rebuilt when it floats, docks again or takes a new
    // style, and the edits after that refresh the pane that is shown, never the one gone.
    edit.hooks.resetSectionDisplay = [] {
        if (auto* pane = System::Singleton<SettingComponent>::get())
            pane->resetSectionDisplay();
    };
    edit.hooks.refreshSetting = [] {
        if (auto* pane = System::Singleton<SettingComponent>::get())
            pane->clearBlocks();
    };
    edit.hooks.refreshSettingState = [] {
        if (auto* pane = System::Singleton<SettingComponent>::get())
            pane->refreshState();
    };
    SettingRows::change = [](const SettingRows::Written& written, const std::function<void()>& commit) {
        if (auto* settings = System::Singleton<SettingComponent>::get())
            settings->showRowsChange(written, commit);
        else
            commit();
    };
    Effect::EffectItem::setControlFactory(&createItemControl);
    // Every slider of the program, the colour and layer windows' too, moves as the options
    // held here say now: a changed option reaches sliders built before it.
    Control::SliderInputControl::motionSource() = [] {
        Control::SliderInputControl::Motion motion;
        if (const auto* pane = System::Singleton<SettingComponent>::get()) {
            motion.moveMode = pane->sliderMoveMode;
            motion.moveRatio = pane->sliderMoveRatio;
            motion.directMove = pane->sliderDirectMove != 0;
        }
        return motion;
    };
}

SettingBindings::~SettingBindings()
{
    Control::SliderInputControl::motionSource() = nullptr;
    Effect::EffectItem::setControlFactory(nullptr);
    SettingRows::change = nullptr;
    edit.hooks.resetSectionDisplay = nullptr;
    edit.hooks.refreshSetting = nullptr;
    edit.hooks.refreshSettingState = nullptr;
}

} // namespace Component
