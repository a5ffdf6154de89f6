/*
 * Places copies of objects into the current scene as one edit. paste measures the list by layer,
 * slides the whole set later until no layer span hits a scene object, then hands the offsets to
 * placeAt, which creates and groups the new objects. The bounds are shared state: fitsAt reads
 * them as last computed, and placeAt empties their layer map. The ObjectRange functions pick the
 * objects a command acts on.
 */
#include "edit/ObjectList.h"

#include <algorithm>
#include <string>

#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "system/EventPost.h"
#include "undo/UndoService.h"

namespace Edit {

// Keeps one span per layer, from earliest start to latest end, so gaps are lost: [10, 19] and [40,
// 49] on layer 2 give {10, 49}. An empty list leaves zeros and no layers.
void ObjectBounds::compute(ObjectBounds& bounds, const std::vector<ObjectRef>& objects)
{
    bounds = {};
    if (objects.empty())
        return;
    const auto& first = *objects.front();
    bounds.minLayer = bounds.maxLayer = first.layer;
    bounds.minFrame = first.start;
    bounds.maxFrame = first.end;
    for (const auto& o : objects) {
        auto [it, added] = bounds.layers.try_emplace(o->layer, o->start, o->end);
        if (!added) {
            it->second.first = std::min(it->second.first, o->start);
            it->second.second = std::max(it->second.second, o->end);
        } else {
            bounds.minLayer = std::min(bounds.minLayer, o->layer);
            bounds.maxLayer = std::max(bounds.maxLayer, o->layer);
        }
        bounds.minFrame = std::min(bounds.minFrame, o->start);
        bounds.maxFrame = std::max(bounds.maxFrame, o->end);
    }
}

void ObjectList::pushCopy(const Object& object)
{
    auto copy = std::make_shared<Object>();
    object.copyTo(*copy);
    objects.push_back(std::move(copy));
}

// With objects [0, 9] and [20, 29], a query of [5, 15] looks only at the first, whose end 9
// reaches 5, and returns it.
Object* ObjectList::collision(Scene& scene, int32_t layer, int64_t first, int64_t last)
{
    auto& entry = scene.getLayerEntry(layer);
    // An offset can push the range past 32 bits; clamping keeps the comparison with 32-bit starts
    // valid.
    const int32_t upper = int32_t(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
    // Objects of a layer do not overlap, so the last one starting in time ends last.
    const size_t i = entry.upperBound(upper);
    if (i > 0 && entry.objects[i - 1]->end >= first)
        return entry.objects[i - 1].get();
    return nullptr;
}

void ObjectList::paste(int32_t layer, int32_t frame, bool focusFirst)
{
    ObjectBounds::compute(bounds, objects);
    auto& scene = *service.getCurrentScene();
    const int32_t layerOffset = layer - bounds.minLayer;
    int64_t d = int64_t(frame) - bounds.minFrame;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [l, span] : bounds.layers) {
            if (Object* hit = collision(scene, l + layerOffset, span.first + d, span.second + d)) {
                // Puts the span just after the hit: [10, 19] tried at 5 against an object ending
                // at 7 gives d = 7 - 10 + 1 = -2, so it lands on [8, 17]. The hit reached the
                // tried start, so d grows each time and the loop ends. All layers share d, hence
                // the restart.
                d = int64_t(hit->end) - span.first + 1;
                moved = true;
                break;
            }
        }
    }
    placeAt(layerOffset, d, focusFirst);
}

// Moves down one layer per failed call, so a caller repeats it with the same offset variable until
// it returns true.
bool ObjectList::fitsAt(int32_t frameOffset, int32_t& layerOffset)
{
    auto& scene = *service.getCurrentScene();
    for (const auto& [l, span] : bounds.layers) {
        if (collision(scene, l + layerOffset, int64_t(span.first) + frameOffset, int64_t(span.second) + frameOffset)) {
            ++layerOffset;
            return false;
        }
    }
    return true;
}

void ObjectList::placeAt(int32_t layerOffset, int64_t frameOffset, bool focusFirst)
{
    // Checked in 64 bits before the edit opens, so a throw leaves the scene untouched and the
    // narrowing casts below stay in range.
    for (const auto& source : objects)
        Scene::checkObjectPlace(int64_t(source->layer) + layerOffset, source->start + frameOffset,
            source->end + frameOffset);
    auto* undo = service.getUndoService();
    UpdateSection section;
    service.beginEdit(section);
    section.rebuildScene = true;
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    section.openUndoStep();
    auto& scene = *section.scene;
    GroupIndexMap groups;
    ObjectRef firstPlaced;
    // The set was moved clear of the scene's objects; its own may still overlap each other
    // (a several-object alias is any text): the later of two is left out, as a file's is.
    LayerObjectManager::TakenFrames taken;
    bool leftOut = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto& source = objects[i];
        const int32_t layer = source->layer + layerOffset;
        const auto start = int32_t(source->start + frameOffset);
        const auto end = int32_t(source->end + frameOffset);
        try {
            taken.check(scene, layer, start, end, std::to_string(i), "Edit::ObjectList::placeAt");
        } catch (const std::exception&) {
            leftOut = true;
            continue;
        }
        auto object = scene.createObject(layer, start, end);
        taken.take(scene, *object);
        source->copyTo(*object);
        // Set after copyTo so that the new place wins over the source's, and the copy does not
        // stay tied to the source's group.
        object->group.reset();
        object->layer = layer;
        object->start = start;
        object->end = end;
        if (undo)
            undo->addObjectCreate(object);
        // The group snapshot must precede joinGroup to record the ungrouped state. The map is
        // local to this call, so copies join groups of their own.
        if (source->group) {
            if (undo)
                undo->addObjectGroup(object);
            Group::joinGroup(*object, groups.groupOf(groups.indexOf(source->group.get())));
        }
        if (!firstPlaced)
            firstPlaced = object;
    }
    if (focusFirst && firstPlaced && scene.focusObject != firstPlaced) {
        scene.focusObject = firstPlaced;
        section.focusChanged = true;
    }
    bounds.layers.clear();
    if (leftOut)
        Event::postError(u"一部のオブジェクトの読み込みに失敗しました");
}

namespace ObjectRange {

// Returns a list of its own, so a caller can change the selection while walking it.
std::vector<ObjectRef> get(Scene& scene)
{
    if (!scene.selection.objects.empty())
        return scene.selection.objects;
    if (scene.focusObject && scene.focusObject->layer != -1)
        return {scene.focusObject};
    return {};
}

bool anyOf(Scene& scene, const std::function<bool(const Object&)>& predicate)
{
    for (const auto& o : get(scene))
        if (predicate(*o))
            return true;
    return false;
}

} // namespace ObjectRange
} // namespace Edit
