#pragma once
// What the settings pane hooks into below it: the edit transaction's refreshes of the pane
// and the factory through which effect items build their rows. Undone when it goes.
#include <memory>

namespace Edit {
class EditService;
}
namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect

namespace Component {

class EffectItemBaseControl;
class SettingComponent;

class SettingBindings {
public:
    explicit SettingBindings(Edit::EditService& edit);
    ~SettingBindings();
    SettingBindings(const SettingBindings&) = delete;
    SettingBindings& operator=(const SettingBindings&) = delete;

private:
    Edit::EditService& edit;
};

// The row for an item (none for items that do not show); parent is the effect block.
std::shared_ptr<EffectItemBaseControl> createItemControl(Effect::EffectItem& item, void* parent,
    const std::shared_ptr<Effect::EffectBase>& effect);

} // namespace Component
