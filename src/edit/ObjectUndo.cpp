/*
 * Writes recorded object and layer state back into a scene, and builds the undo items that hold
 * it. Each add function wraps its target in an item, records the state before the edit and hands
 * the item to the service, so it has to run before the target changes; addObjectCreate is the
 * exception. A restore changes the target, then raises flags on the shared UpdateFlags for the
 * refresh that must follow. Layer or index -1 stands for a target outside the scene.
 */
#include "edit/ObjectUndo.h"

#include <algorithm>

#include "edit/Group.h"
#include "edit/Scene.h"
#include "undo/EffectUndoUpdate.h"
#include "undo/UndoService.h"

namespace Edit {

namespace {

// The object's flag and the scene's list describe the same selection, so both change together; an
// unselected object needs no search.
void dropFromSelection(Scene& scene, Object& object)
{
    if (!object.selected)
        return;
    object.selected = false;
    std::erase_if(scene.selection.objects, [&](const ObjectRef& o) { return o.get() == &object; });
}

} // namespace

void ObjectUndoUpdate::capture(const Object& object)
{
    layer = object.layer;
    start = object.start;
    end = object.end;
    if (object.sections.empty())
        sections.reset();
    else
        sections = object.sections;
}

// Sections count only when both sides hold lists of equal length. {10, 20} against {10, 20, 30} at
// the same place compares equal, because a changed section count is not this snapshot's concern.
bool ObjectUndoUpdate::operator==(const ObjectUndoUpdate& other) const
{
    if (layer != other.layer || start != other.start || end != other.end)
        return false;
    if (sections && other.sections && sections->size() == other.sections->size())
        return *sections == *other.sections;
    return true;
}

// Keeps the section lists only when they differ at equal length, as when sections {5} become {15}.
// Otherwise both are dropped, and restore then leaves the object's current sections alone.
void ObjectUndoUpdate::reduce(ObjectUndoUpdate& before, ObjectUndoUpdate& after)
{
    const bool keep = before.sections && after.sections && before.sections->size() == after.sections->size()
        && *before.sections != *after.sections;
    if (!keep) {
        before.sections.reset();
        after.sections.reset();
    }
}

void ObjectUndoCreateDelete::restore(Object& object, Undo::UpdateFlags& flags) const
{
    auto& scene = *flags.scene;
    if (layer == -1) {
        // Must happen while the object is still known to the scene, so that the selection never
        // refers to an unplaced object.
        dropFromSelection(scene, object);
        scene.unplaceObject(object);
    } else {
        // shared_from_this requires the object to be owned by a shared_ptr already. Its start and
        // end are not recorded here and stay as the object holds them.
        scene.placeObject(object.shared_from_this(), layer);
    }
    flags.rebuildScene = true;
}

void ObjectUndoUpdate::restore(Object& object, Undo::UpdateFlags& flags) const
{
    auto& scene = *flags.scene;
    // The new frames are written first, so that both the layer's move mark and a later placeObject
    // work with the restored position.
    object.start = start;
    object.end = end;
    if (object.layer != -1)
        scene.getLayerEntry(object.layer).markMoved(object);
    // A recorded -1 does not unplace the object here; ObjectUndoCreateDelete does that.
    if (layer != object.layer && layer != -1)
        scene.placeObject(object.shared_from_this(), layer);
    if (sections)
        object.sections = *sections;
    flags.rebuildScene = true;
    flags.resetSectionDisplay = true;
    flags.refreshTimeSetting = true;
}

void ObjectUndoSection::restore(Object& object, Undo::UpdateFlags& flags) const
{
    object.sections = sections;
    flags.resetSectionDisplay = true;
    flags.refreshTimeSetting = true;
}

void ObjectUndoGroup::restore(Object& object, Undo::UpdateFlags&) const
{
    Group::joinGroup(object, group);
}

void ObjectUndoEffect::restore(Object& object, Undo::UpdateFlags& flags) const
{
    // Puts back which effects the object has and their order; values inside an effect belong to
    // the items addEffectUpdate makes.
    object.effects = effects;
    flags.refreshAllSettings();
}

void ObjectUndoFlag::restore(Object& object, Undo::UpdateFlags& flags) const
{
    object.clipping = clipping;
    object.camera = camera;
    flags.refreshAllSettings();
}

void ObjectUndoLayerRange::capture(const Object& object)
{
    // An object without effects records 0, and restore skips the write for it. Only the first
    // effect is consulted.
    value = 0;
    if (!object.effects.empty())
        Undo::effectAccess().getLayerRange(*object.effects.front(), value);
}

void ObjectUndoLayerRange::restore(Object& object, Undo::UpdateFlags& flags) const
{
    if (!object.effects.empty())
        Undo::effectAccess().setLayerRange(*object.effects.front(), value);
    flags.scene->getLayerEntry(object.layer).rangesDirty = object.layer >= 0;
    flags.rebuildScene = true;
    flags.refreshAllSettings();
}

void LayerUndoUpdate::capture(const Layer& layer)
{
    x = layer.x;
    y = layer.y;
    volume = layer.volume;
    balance = layer.balance;
    hide = layer.hide;
    lock = layer.lock;
    name = layer.name;
}

void LayerUndoUpdate::restore(Layer& layer, Undo::UpdateFlags& flags) const
{
    layer.x = x;
    layer.y = y;
    layer.volume = volume;
    layer.balance = balance;
    layer.hide = hide;
    layer.lock = lock;
    layer.name = name;
    flags.refreshTimeSetting = true;
    flags.objectChanged = true;
    flags.layerChanged = true;
}

void LayerUndoMove::restore(Layer& layer, Undo::UpdateFlags& flags) const
{
    // The source index is read from the layer at restore time, so the same code serves undo and
    // redo.
    flags.scene->moveLayer(layer.index, index);
    flags.rebuildScene = true;
    flags.refreshTimeSetting = true;
    flags.objectChanged = true;
    flags.layerChanged = true;
}

void LayerUndoCreateDelete::restore(Layer& layer, Undo::UpdateFlags& flags) const
{
    if (index == -1) {
        flags.scene->deleteLayer(layer.index);
    } else {
        // The index is set before insertion because a layer outside the scene carries -1.
        layer.index = index;
        flags.scene->insertLayer(index, layer.shared_from_this());
    }
    flags.rebuildScene = true;
    flags.refreshTimeSetting = true;
    flags.objectChanged = true;
    flags.layerChanged = true;
}

} // namespace Edit

// The object and layer makers of the undo service live with the snapshots they make.
namespace Undo {

namespace {
template <class Data, class Target>
void addSnapshot(UndoService& service, const std::shared_ptr<Target>& target)
{
    // The item is filled before the service receives it.
    auto item = std::make_unique<UndoItemTemplate<Target, Data>>(target);
    item->captureBefore();
    service.addItem(std::move(item));
}
} // namespace

void UndoService::addObjectUpdate(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoUpdate>(*this, o); }
void UndoService::addObjectDelete(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoCreateDelete>(*this, o); }
void UndoService::addObjectGroup(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoGroup>(*this, o); }
void UndoService::addObjectEffect(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoEffect>(*this, o); }
void UndoService::addObjectFlag(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoFlag>(*this, o); }
void UndoService::addObjectLayerRange(const std::shared_ptr<Edit::Object>& o) { addSnapshot<Edit::ObjectUndoLayerRange>(*this, o); }
void UndoService::addLayerUpdate(const std::shared_ptr<Edit::Layer>& l) { addSnapshot<Edit::LayerUndoUpdate>(*this, l); }

// Runs after the object was placed, so capturing would record its real layer. Writing -1 by hand
// makes the undo side take the unplace branch.
void UndoService::addObjectCreate(const std::shared_ptr<Edit::Object>& object)
{
    auto item = std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object);
    item->before.layer = -1;
    addItem(std::move(item));
}

void UndoService::addObjectSection(const std::shared_ptr<Edit::Object>& object)
{
    addSnapshot<Edit::ObjectUndoSection>(*this, object);
    // Effects are sized by the object's section count too, so each one is recorded along with the
    // section list.
    for (const auto& effect : object->effects)
        addEffectUpdate(effect);
}

} // namespace Undo
