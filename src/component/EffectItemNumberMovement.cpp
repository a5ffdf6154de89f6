// The number row's movement menu and the commands it runs.
#include <algorithm>
#include <cstdio>

#include "component/EffectItemNumberControl.h"
#include "component/EffectTimeSettingComponent.h"
#include "component/PopupEntries.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectService.h"
#include "menu/PopupMenuBuilder.h"
#include "window/Menu.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace Component {

// The row's own item changes first, then its counterpart in each matching effect of the selection.
// The callback runs once for each item and must not assume that the second one has the same state.
// The rows are rebuilt by the transaction, so a caller that needs the item afterwards keeps its
// own pointer and reads nothing more from this row.
void EffectItemNumberControl::changeNumber(const std::function<void(Edit::Object&, Effect::EffectItemNumber&)>& change)
{
    const Edit::ObjectRef object = target();
    if (!item || !object)
        return;
    // Lives to the end of the function, so the change to the own item and those to the other
    // objects fall into the same undo step, also on the early returns below.
    Edit::UpdateSection section;
    Edit::EditService::get()->beginEdit(section);
    section.refreshAllSettings();
    section.objectChanged = true;
    section.changedObject = object;
    section.openUndoStep();
    change(*object, *item);
    const auto& scene = Edit::EditService::get()->getCurrentScene();
    // Negative when the item has no position to look up in other effects. The own item has been
    // changed by then, so leaving here still keeps that edit.
    const int32_t k = itemPosition();
    if (!scene || k < 0 || scene->selection.objects.empty())
        return;
    for (auto& [other, effect] : scene->selection.findSameEffectEntries(*scene, *object, this->effect->get())) {
        if (effect->items.size() <= size_t(k))
            continue;
        // The position alone is not enough: kind and name must agree too, so an unlike item that
        // happens to sit at index k keeps its value.
        auto* j = dynamic_cast<Effect::EffectItemNumber*>(effect->items[size_t(k)]);
        if (j && j->kind == item->kind && j->name == item->name)
            change(*other, *j);
    }
}

namespace {

// The item alone, or every member of its group while the group is on.
std::vector<Effect::EffectItemNumber*> membersOf(Effect::EffectItemNumber& item)
{
    if (item.group && item.group->grouped)
        return item.group->members;
    return {&item};
}

} // namespace

std::u16string EffectItemNumberControl::settingText(double value)
{
    // "%f" gives 0.5 as "0.500000", which is cut to "0.5". 10 becomes "10.000000", then "10." and
    // at last "10": the point stops the loop, so the zero of the whole part stays.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return System::Utf8ToWide(s);
}

void EffectItemNumberControl::updateMovement(const Effect::MovementDefine& define)
{
    const Edit::ObjectRef object = target();
    if (!object)
        return;
    System::Log::info("Component::EffectItemNumberControl::updateMovement", "set move type [%s] layer=%d frame=%d",
        System::WideToUtf8(define.getName()).c_str(), object->layer, object->start);
    const Effect::MovementBase* chosen = &define.getMovement();
    // Copied out of the row now, since the row's own pointer cannot be relied on once changeNumber
    // has returned.
    Effect::EffectItemNumber* changed = item;
    changeNumber([chosen](Edit::Object& o, Effect::EffectItemNumber& i) {
        // An object that already has the movement is left out entirely: no undo record, and its
        // values and flags stay as they are.
        if (i.movement == chosen)
            return;
        // Recorded ahead of the first write, while the object still holds the state that undo has
        // to bring back.
        if (auto* undo = Undo::UndoService::get())
            undo->addObjectSection(o.shared_from_this());
        const auto members = membersOf(i);
        // Two passes: each member gets the movement and its number of values before flags are
        // synced on the first one. With 3 sections resizeValues gets 5 and syncMovementFlags gets
        // 3.
        for (auto* m : members) {
            m->setMovement(*chosen);
            m->resizeValues(int32_t(o.sections.size()) + 2);
        }
        for (auto* m : members)
            m->syncMovementFlags(int32_t(o.sections.size()));
    });
    // The transaction rebuilt the rows (this one too); the item lives on in its effect.
    EffectTimeSettingComponent::followMovement(object, changed);
}

void EffectItemNumberControl::updateMovementFlag(const Edit::ObjectRef& object, const Effect::MovementBase* movement,
    uint32_t flag)
{
    if (!object || !item)
        return;
    System::Log::info("Component::EffectItemNumberControl::updateMovementFlag", "toggle move flag [%d] layer=%d frame=%d",
        int(flag), object->layer, object->start);
    // The row's own item decides the new state for every object.
    const bool on = (item->flags & flag) == 0;
    // The movement is compared again for each object: a flag picked from one movement's menu is
    // not applied to an item that runs on another.
    changeNumber([movement, flag, on](Edit::Object& o, Effect::EffectItemNumber& i) {
        if (i.movement != movement)
            return;
        if (auto* undo = Undo::UndoService::get())
            undo->addObjectSection(o.shared_from_this());
        // Only members in the wrong state are flipped. If the row's flag was off, on is true, and
        // a member that already has the flag is skipped, where a plain XOR over all of them would
        // clear it. A mixed selection so ends up uniform.
        for (auto* m : membersOf(i))
            if (((m->flags & flag) != 0) != on) {
                m->flags ^= flag;
                m->resizeValues(int32_t(o.sections.size()) + 2);
            }
    });
}

std::vector<Window::MenuEntry> EffectItemNumberControl::movementMenu()
{
    if (!item)
        return {};
    const Effect::MovementBase* current = item->movement;
    // The chosen define goes straight to updateMovement, which ends up replacing the rows, this
    // one included.
    std::vector<Window::MenuEntry> entries = builtEntries([&](Edit::MenuTarget& popup) {
        Menu::buildMovementMenu(popup, current, item->movementList,
            [this](Effect::MovementDefine& define) { updateMovement(define); });
    });
    // Without a movement there is nothing to read modes or settings from, so the menu ends after
    // the list of movements.
    if (!current)
        return entries;
    const Edit::ObjectRef object = target();
    bool separated = false;
    // Adds one checkable line and, ahead of the first one only, a separator; a movement that
    // offers no flag so gets no stray line. The action holds the movement seen now, which
    // updateMovementFlag compares with each item.
    auto flagEntry = [&](const char16_t* text, uint32_t flag) {
        if (!separated)
            entries.push_back(Window::MenuEntry::line());
        separated = true;
        Window::MenuEntry e;
        e.text = Window::menuText(text);
        e.checked = (item->flags & flag) != 0;
        e.action = [this, object, current, flag] { updateMovementFlag(object, current, flag); };
        entries.push_back(std::move(e));
    };
    // A negative mode means that the movement does not offer the flag.
    if (current->accelerateMode >= 0)
        flagEntry(u"加速", Effect::EffectItemNumber::kAccelerate);
    if (current->decelerateMode >= 0)
        flagEntry(u"減速", Effect::EffectItemNumber::kDecelerate);
    // Needs mode 0 or 1 and also a negative valueCount; a movement with valueCount 2, say, does
    // not get the entry.
    if ((current->ignoreMidpointsMode == 0 || current->ignoreMidpointsMode == 1) && current->valueCount < 0)
        flagEntry(u"中間点無視", Effect::EffectItemNumber::kWholeObject);
    if (!current->defaultSettings.empty() && !item->settings.empty()) {
        entries.push_back(Window::MenuEntry::line());
        Window::MenuEntry e;
        e.text = Window::menuText(u"設定") + u" : " + settingText(item->settings.front());
        // The action keeps the item and the object by value and does not go through the row.
        auto* own = item;
        e.action = [object, own] { Edit::EditCommand::editMovementSettings(object, *own); };
        entries.push_back(std::move(e));
    }
    if (item->group) {
        entries.push_back(Window::MenuEntry::line());
        Window::MenuEntry e;
        e.text = Window::menuText(u"グループ化") + u" " + item->group->getLabel();
        e.checked = item->group->grouped;
        auto* group = item->group;
        auto* own = item;
        e.action = [object, group, own] { Edit::EditCommand::toggleMovementGroup(object, *group, *own); };
        entries.push_back(std::move(e));
    }
    return entries;
}

void EffectItemNumberControl::showMovementMenu() { showPopup(movementMenu()); }

void EffectItemNumberControl::editMovementIcon()
{
    const Edit::ObjectRef object = target();
    if (!item || !item->movement || !object)
        return;
    // The time curve comes first: a movement that has both a curve and settings opens the time
    // window, and its setting is reached through the menu. With neither, the click does nothing.
    if (item->movement->timeControl) {
        if (auto* window = System::Singleton<EffectTimeSettingComponent>::get())
            window->setTarget(object, item);
    } else if (!item->movement->defaultSettings.empty()) {
        Edit::EditCommand::editMovementSettings(object, *item);
    }
}

} // namespace Component
