// Commands on groups, enable and lock flags, camera and clipping flags, movement settings,
// layer flags, the preview's switches and the reach of control objects.
#include <algorithm>
#include <cmath>

#include "edit/EditCommand.h"
#include "edit/CommandSupport.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "system/Config.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// Must run before the effect is changed, as the undo item has to hold the old state. Without an
// undo service the change still happens but cannot be undone.
void recordEffect(const Undo::EffectRef& effect)
{
    if (auto* u = undo())
        u->addEffectUpdate(effect);
}

// Starts an edit of enable or lock flags. The undo step is opened here, before the caller records
// its first effect, so that all its effects fall into one step. Range commands pass null for the
// changed object, as no single one stands for the change.
void beginStateEdit(UpdateSection& section, const ObjectRef& changed)
{
    service().beginEdit(section);
    section.refreshSettingState = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.objectChanged = true;
    section.changedObject = changed;
    section.openUndoStep();
}

// The range when Ctrl is held and the object is part of it, else the object alone.
std::vector<ObjectRef> rangeFor(const ObjectRef& object)
{
    if (!object)
        return {};
    auto& hooks = service().hooks;
    // A missing hook counts as Ctrl not held. With Ctrl held on an object outside the range, the
    // range is ignored and only that object is used.
    if (hooks.isCtrlHeld && hooks.isCtrlHeld()) {
        auto range = ObjectRange::get(*service().getCurrentScene());
        if (std::find(range.begin(), range.end(), object) != range.end())
            return range;
    }
    // A null object has already given an empty list, on which the range overloads return before
    // any edit begins.
    return {object};
}

// A render or player switch: the value goes into the user's settings, where the render
// engine reads it.
void writeSwitch(const char* section, const char* key, bool value)
{
    System::Config::userDocument().getOrCreateValue(section, key).text.assign(1, value ? '1' : '0');
}

// Opens an edit so that the views refresh, but no undo step: the value belongs to the user's
// settings and not to the scene, so undo does not bring it back.
void viewSwitch(const char* place, System::Log::Format<int> format, const char* key, bool enable)
{
    System::Log::info(place, format.text, int(enable));
    UpdateSection section;
    service().beginEdit(section);
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    writeSwitch("Render.video", key, enable);
}

// Flips one flag of the current layer; the member pointer chooses lock or hide, so both commands
// share the same recording and refresh.
void toggleLayer(bool Layer::*flag)
{
    UpdateSection section;
    service().beginEdit(section);
    section.refreshTimeSetting = true;
    section.objectChanged = true;
    section.layerChanged = true;
    section.openUndoStep();
    auto& scene = *section.scene;
    // Brings the current layer into the list: with 10 layers, -1 becomes 0 and 12 becomes 9. The
    // scene must have at least one layer, or the upper bound would lie below the lower one.
    const int32_t index = std::clamp(scene.currentLayer, 0, int32_t(scene.layers.size()) - 1);
    auto layer = scene.getLayerEntry(index).layer;
    // Recorded before the flip, so undo returns to the old flag.
    if (auto* u = undo())
        u->addLayerUpdate(layer);
    (*layer).*flag = !((*layer).*flag);
}

} // namespace

void EditCommand::setGroup()
{
    auto& scene = *service().getCurrentScene();
    // A copy, so the loop does not depend on the live selection while groups change. Fewer than
    // two objects make no group, the same limit canSetGroup applies to the menu entry.
    const auto selected = scene.selection.objects;
    if (selected.size() < 2)
        return;
    System::Log::info("Edit::EditCommand::setGroup", "set group object num=%d", int(selected.size()));
    UpdateSection section;
    service().beginEdit(section);
    section.openUndoStep();
    // One group is shared by all the selected objects. Each object's present membership is
    // recorded before it joins, so undo can put it back into the group it came from.
    auto group = std::make_shared<Group>();
    for (const auto& object : selected) {
        if (auto* u = undo())
            u->addObjectGroup(object);
        Group::joinGroup(*object, group);
    }
}

// Works on the command range and not just on the selection list. Each object is taken out of its
// group singly, so members of that group outside the range are not touched here.
void EditCommand::clearGroup()
{
    System::Log::info("Edit::EditCommand::clearGroup", "clear group object");
    UpdateSection section;
    service().beginEdit(section);
    section.openUndoStep();
    for (const auto& object : ObjectRange::get(*section.scene)) {
        if (auto* u = undo())
            u->addObjectGroup(object);
        Group::removeObject(*object);
    }
}

void EditCommand::setEnableObject(const std::vector<ObjectRef>& range, bool enable)
{
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d", int(range.size()),
        int(enable));
    UpdateSection section;
    beginStateEdit(section, nullptr);
    for (const auto& object : range) {
        if (object->effects.empty())
            continue;
        // The first effect decides how far the flag reaches. An object that starts with a filter
        // has its whole chain switched; any other object has only its first effect switched. With
        // an input followed by two filters, the filters keep their own enabled state, so switching
        // the object back on does not lose it.
        const bool filterObject = object->effects.front()->type == Effect::EffectBase::kFilter;
        const size_t count = filterObject ? object->effects.size() : 1;
        for (size_t i = 0; i < count; ++i) {
            recordEffect(object->effects[i]);
            object->effects[i]->disabled = !enable;
        }
    }
}

// Takes in the whole range when Ctrl is held and the object is part of it. A null object ends as
// an empty range and changes nothing.
void EditCommand::setEnableObject(const ObjectRef& object, bool enable) { setEnableObject(rangeFor(object), enable); }

void EditCommand::setLockObject(const std::vector<ObjectRef>& range, bool lock)
{
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d", int(range.size()), int(lock));
    UpdateSection section;
    beginStateEdit(section, nullptr);
    for (const auto& object : range) {
        // Unlike enabling, locking reaches every effect of the chain whatever the first one is, so
        // effects that were locked singly before take the new value too.
        for (const auto& effect : object->effects) {
            recordEffect(effect);
            effect->locked = lock;
        }
    }
}

void EditCommand::setLockObject(const ObjectRef& object, bool lock) { setLockObject(rangeFor(object), lock); }

// Switches this one effect and leaves the rest of the chain alone, even when it is the first.
void EditCommand::setEnableEffect(const ObjectRef& object, const Undo::EffectRef& effect, bool enable)
{
    if (!object || !effect)
        return;
    System::Log::info("Edit::EditCommand::setEnableEffect", "set enable effect [%s] layer=%d frame=%d enable=%d",
        utf8(effect->name).c_str(), object->layer, object->start, int(enable));
    UpdateSection section;
    beginStateEdit(section, object);
    recordEffect(effect);
    effect->disabled = !enable;
}

void EditCommand::setLockEffect(const ObjectRef& object, const Undo::EffectRef& effect, bool lock)
{
    if (!object || !effect)
        return;
    System::Log::info("Edit::EditCommand::setLockEffect", "set lock effect [%s] layer=%d frame=%d lock=%d",
        utf8(effect->name).c_str(), object->layer, object->start, int(lock));
    UpdateSection section;
    beginStateEdit(section, object);
    recordEffect(effect);
    effect->locked = lock;
    // Locking an input also locks the effect at index 1, and unlocking frees both. The partner is
    // found by position, so code that reorders the chain must keep it there. It gets an undo
    // record of its own, and an input that stands alone has no partner to change.
    if (effect->type == Effect::EffectBase::kInput && object->effects.size() > 1) {
        recordEffect(object->effects[1]);
        object->effects[1]->locked = lock;
    }
}

namespace {
// Camera control and clipping never both apply: switching one on switches the other off.
void setObjectFlag(const ObjectRef& object, bool enable, bool Object::*flag, bool Object::*other, const char* place,
    System::Log::Format<int32_t, int32_t, int> format)
{
    if (!object)
        return;
    System::Log::info(place, format.text, object->layer, object->start, int(enable));
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    // Taken before either flag is written, so undo restores the pair together.
    if (auto* u = undo())
        u->addObjectFlag(object);
    (*object).*flag = enable;
    // Only switching on touches the other flag. With clipping on, enabling camera control leaves
    // camera on and clipping off; disabling camera control later does not bring clipping back.
    if (enable)
        (*object).*other = false;
}
} // namespace

void EditCommand::setEnableCameraObject(const ObjectRef& object, bool enable)
{
    setObjectFlag(object, enable, &Object::camera, &Object::clipping, "Edit::EditCommand::setEnableCameraObject",
        "set enable camera layer=%d frame=%d enable=%d");
}

void EditCommand::setEnableClippingObject(const ObjectRef& object, bool enable)
{
    setObjectFlag(object, enable, &Object::clipping, &Object::camera, "Edit::EditCommand::setEnableClippingObject",
        "set enable clipping layer=%d frame=%d enable=%d");
}

void EditCommand::setMovementSettings(const ObjectRef& object, Effect::EffectItemNumber& item,
    const std::vector<double>& settings)
{
    if (!object)
        return;
    System::Log::info("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d",
        object->layer, object->start);
    UpdateSection section;
    service().beginEdit(section);
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    // The number row's header names the setting in its tip; its rows are built anew with it.
    section.refreshSetting = true;
    section.changedObject = object;
    section.openUndoStep();
    if (auto* u = undo())
        u->addObjectSection(object);
    const std::vector<double> values = settings; // the caller may pass an item's own list
    // Members of an active group share their settings, so a change made through one item goes to
    // all of them. An item outside a group, or in one that is switched off, changes alone. Equal
    // lists are not assigned again.
    if (item.group && item.group->grouped) {
        for (auto* member : item.group->members)
            if (member->settings != values)
                member->settings = values;
    } else if (item.settings != values) {
        item.settings = values;
    }
}

// Asks for the first setting only; the others are passed on as they were. With no settings, no
// object or no input hook there is nothing to ask, and the command ends without an edit.
void EditCommand::editMovementSettings(const ObjectRef& object, Effect::EffectItemNumber& item)
{
    auto settings = item.getMovementSettings();
    if (!object || settings.empty() || !service().hooks.inputNumber)
        return;
    std::u16string title = item.movement->name;
    if (auto* translate = Translate::TranslateService::get())
        title = translate->translate(Translate::TranslateService::Effect, item.movement->name);
    double value = settings.front();
    // Cancelling and typing something that is not a finite number both leave the settings alone.
    // This test must precede the clamp, which would let a NaN through.
    if (!service().hooks.inputNumber(title, u"設定値", value) || !std::isfinite(value))
        return;
    // Keeps the value within the range of a 32-bit signed integer: 3000000000 becomes 2147483647.
    settings.front() = std::clamp(value, -2147483648.0, 2147483647.0);
    // The log line, the undo record and the spreading to group members all happen in that command.
    setMovementSettings(object, item, settings);
}

// Switches a movement group on or off. Switching it on gives the other members the movement of the
// one the user acted on; switching it off leaves each with the movement it has.
void EditCommand::toggleMovementGroup(const ObjectRef& object, Effect::EffectItemNumberGroup& group,
    Effect::EffectItemNumber& member)
{
    if (!object)
        return;
    System::Log::info("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", object->layer,
        object->start);
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    if (auto* u = undo())
        u->addObjectSection(object);
    // Kept from before the flip to tell the two directions apart. The member's own group is tested
    // as well, since it is reached through another pointer than the group passed in.
    const bool wasOn = group.grouped;
    group.grouped = !group.grouped;
    if (wasOn || !member.group || !member.group->grouped)
        return;
    // The start and the end count as key points besides the object's sections: an empty list gives
    // 2, three entries give 5.
    const int32_t keyPoints = int32_t(object->sections.size()) + 2;
    for (auto* other : member.group->members) {
        if (other == &member)
            continue;
        // The movement is set first and its flags, easing and settings after it, so the copied
        // ones are what remains. The values themselves are not taken over: each member keeps its
        // own list, which is only brought to the number of key points.
        other->setMovement(*member.movement);
        other->flags = member.flags;
        other->easing = member.easing;
        other->settings = member.settings;
        other->resizeValues(keyPoints);
    }
}

void EditCommand::toggleLayerLock() { toggleLayer(&Layer::lock); }
void EditCommand::toggleLayerHide() { toggleLayer(&Layer::hide); }

void EditCommand::setGridXY(bool enable)
{
    viewSwitch("Edit::EditCommand::setGridXY", "set xy grid enable=%d", "GridXY", enable);
}
void EditCommand::setCameraGrid(bool enable)
{
    viewSwitch("Edit::EditCommand::setCameraGrid", "set camera grid enable=%d", "CameraGrid", enable);
}
void EditCommand::setCameraFreeView(bool enable)
{
    viewSwitch("Edit::EditCommand::setCameraFreeView", "set camera free view enable=%d", "CameraFreeView", enable);
}
void EditCommand::setVisibleClippingObjectView(bool enable)
{
    viewSwitch("Edit::EditCommand::setVisibleClippingObjectView", "set visible clipping object enable=%d",
        "VisibleClippingObject", enable);
}

// Takes the state shown now, not the wanted one: true writes 0 and hides the meter. No edit is
// opened, as the scene does not change; the preview is laid out again instead, after the value has
// been stored.
void EditCommand::setVisibleLevelMeter(bool current)
{
    const bool value = !current;
    System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d", int(value));
    writeSwitch("Player", "VisibleLevelMeter", value);
    if (service().hooks.relayoutPreview)
        service().hooks.relayoutPreview();
}

void EditCommand::adjustLayerRange()
{
    auto& scene = *service().getCurrentScene();
    auto& selection = scene.selection;
    // Needs at least two selected objects, one of them with a layer range, because the reach is
    // measured from one object down to the lowest of the others.
    if (!selection.hasLayerRangeObject || selection.objects.size() < 2)
        return;
    UpdateSection section;
    service().beginEdit(section);
    section.rebuildScene = true;
    section.objectChanged = true;
    section.refreshSettingState = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.openUndoStep();
    // Layers count downwards, so the highest number is the lowest layer.
    const int32_t lowest = selection.maxLayer;
    auto& access = Undo::effectAccess();
    for (const auto& object : selection.objects) {
        // An object already on the lowest layer has nothing below it to reach and keeps its range.
        // The chain must not be empty, because the range is set on its first effect.
        if (!object->hasLayerRange || object->layer >= lowest || object->effects.empty())
            continue;
        if (auto* u = undo())
            u->addObjectLayerRange(object);
        // The range is a count of layers below the object: on layer 2 with the lowest at 7, it
        // becomes 5.
        access.setLayerRange(*object->effects.front(), lowest - object->layer);
        // Ranges kept for this layer no longer match the new reach, so its entry is marked.
        scene.getLayerEntry(object->layer).rangesDirty = true;
    }
}

bool EditCommand::canEditRange() { return !ObjectRange::get(*service().getCurrentScene()).empty(); }
bool EditCommand::canPaste() { return !service().objectClipboard.empty(); }
bool EditCommand::canSetGroup() { return service().getCurrentScene()->selection.objects.size() >= 2; }

bool EditCommand::canClearGroup()
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    // The empty test is needed because all_of is true for an empty range. A single ungrouped
    // object disables the entry, though clearGroup itself does not ask for this.
    return !range.empty() && std::all_of(range.begin(), range.end(), [](const ObjectRef& o) { return bool(o->group); });
}

bool EditCommand::canSplitObject()
{
    auto& scene = *service().getCurrentScene();
    const int32_t frame = scene.cursorFrame;
    // The first frame is left out because a cut there would have nothing before it. An object from
    // 10 to 20 can be split at 11 up to 20, but not at 10 or 21.
    return ObjectRange::anyOf(scene, [frame](const Object& o) { return o.start < frame && frame <= o.end; });
}

} // namespace Edit
