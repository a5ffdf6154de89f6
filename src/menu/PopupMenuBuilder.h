#pragma once
// Popups that offer a choice among the user-orderable menu entries: objects and filters to
// add, effects of the same label to switch to, movements, preset colours and fonts. Every
// builder fills the same way: entries in menu order, hidden ones left out, each under the
// submenu its label names ("A\B" nests B inside A), the item text the entry's display name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "edit/MenuTarget.h"
#include "effect/EffectItemNumber.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class MovementBase;
class MovementDefine;
class PresetColorDefine;
}
namespace Media {
class FontDefine;
}

namespace Menu {

class MenuDefineBase;

// The submenus made while one popup is filled, by their label path ("A", "A\B").
using LabelCache = std::unordered_map<std::u16string, Edit::MenuTarget*>;

// The entry's label, translated through the Menu table while a language is active.
std::u16string getMenuLabel(const MenuDefineBase& define);
std::u16string getMenuLabel(const Media::FontDefine& define);
// The menu an entry of that label goes into: the popup for an empty label, else the submenu
// of the whole path, made (in the menu of the shorter path) the first time a path occurs.
// The submenus belong to the menu that holds them.
Edit::MenuTarget& getLabelSubMenu(const std::u16string& label, Edit::MenuTarget& popup, LabelCache& cache);

// The effects of a menu group that may follow the object (its first effect's media and kind);
// choosing one puts it into the object's chain after the anchor (or by the chain rules when
// there is none). Group 1 marks the object's input effect, group 2 its output effect.
void buildEffectMenu(Edit::MenuTarget& popup, const std::shared_ptr<Edit::Object>& object, uint8_t group,
    uint8_t media, const std::shared_ptr<Effect::EffectBase>& anchor);
// The objects of a menu group (200 objects, 201 filter objects); choosing one creates it at
// the layer and frame.
void buildObjectMenu(Edit::MenuTarget& popup, int32_t layer, int32_t frame, uint8_t group);
// Flat lists of the entries that share the reference effect's label (filters, inputs,
// controls), the reference's own entry checked; choosing one switches to it.
void buildReplaceFilterMenu(Edit::MenuTarget& popup, const std::shared_ptr<Edit::Object>& object,
    const std::shared_ptr<Effect::EffectBase>& reference);
void buildReplaceInputMenu(Edit::MenuTarget& popup, const std::shared_ptr<Edit::Object>& object,
    const std::shared_ptr<Effect::EffectBase>& reference);
void buildReplaceControlMenu(Edit::MenuTarget& popup, const std::shared_ptr<Edit::Object>& object,
    const std::shared_ptr<Effect::EffectBase>& reference);
// The movements, the current one marked: the listed ones and what the item's own list
// callback adds (null: none).
void buildMovementMenu(Edit::MenuTarget& popup, const Effect::MovementBase* current,
    Effect::EffectItemNumber::MovementListCallback offered, std::function<void(Effect::MovementDefine&)> chosen);
// The preset colours; nothing marked.
void buildPresetColorMenu(Edit::MenuTarget& popup, std::function<void(Effect::PresetColorDefine&)> chosen);
// The fonts, the one whose name equals currentFontName exactly marked.
void buildFontMenu(Edit::MenuTarget& popup, std::u16string_view currentFontName,
    std::function<void(Media::FontDefine&)> chosen);

} // namespace Menu
