// Readers of alias documents: one object, several objects, or effects made into an object.
#include <algorithm>

#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "edit/ObjectList.h"
#include "system/Exception.h"

namespace Edit::LayerObjectManager {

namespace {

// Moves [start, end] right past the objects of the layer in its way. Without key points
// the range may shrink to the gap it lands in; with them it keeps its length.
void fitIntoLayer(Scene& scene, int32_t layer, int64_t& start, int64_t& end, bool keepLength)
{
    auto& entry = scene.getLayerEntry(layer);
    // The range is held in 64 bits because shifting can push it past the int32 limit; the clamp
    // makes the cast valid.
    for (size_t i = entry.lowerBound(int32_t(std::clamp<int64_t>(start, 0, INT32_MAX))); i < entry.objects.size(); ++i) {
        const auto& o = *entry.objects[i];
        // With a fixed length, an object is in the way unless it starts after the whole range;
        // otherwise only one starting at or before the range's start is. For 10-30 against an
        // object at 20-40, the fixed range moves to 41-61, while the flexible one shrinks to
        // 10-19.
        const bool inTheWay = keepLength ? !(o.start > start && o.start > end) : o.start <= start;
        if (inTheWay) {
            const int64_t shift = int64_t(o.end) + 1 - start;
            start += shift;
            end += shift;
            continue;
        }
        // The object starts after the range does, so at least one frame is left.
        if (!keepLength && end >= o.start)
            end = o.start - 1;
        break;
    }
}

void removeAgain(Scene& scene, const ObjectRef& object, int32_t layer)
{
    // Undoes the placement in full: off the layer, marked as unplaced with -1, and out of any
    // group it had joined.
    scene.getLayerEntry(layer).removeObject(object.get());
    object->layer = -1;
    Group::removeObject(*object);
}

} // namespace

ObjectRef loadObjectAliasFile(Scene& scene, System::IniFile& document, int32_t layer, int32_t start, int32_t defaultEnd,
    bool fit)
{
    static constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectAliasFile";
    const auto section = document.getSection("Object");
    if (!section.exists())
        throw System::Exception::make(kPlace, "no object section.");
    const auto pieces = section.findValue("frame").split(",");
    std::vector<int32_t> frames;
    int64_t s = start;
    int64_t e = defaultEnd;
    // The frame list is optional here. With fewer than two numbers, frames stays empty and the
    // caller's default end applies.
    if (pieces.size() >= 2) {
        for (const auto& piece : pieces)
            frames.push_back(piece.toInt());
        // Only the length of the alias's range counts: "10,40,99" placed at 100 gives 100-189. The
        // minimum of 1 makes the object span at least two frames.
        e = s + std::max<int64_t>(1, int64_t(frames.back()) - frames.front());
    }
    if (!fit) {
        // A layer index beyond the scene's layers has nothing to overlap, so the search is skipped
        // for it. The end is capped for the cast only; the check below still sees the real value.
        if (layer >= 0 && size_t(layer) < scene.layers.size()
            && scene.getLayerEntry(layer).findNearestObject(int32_t(s), int32_t(std::min<int64_t>(e, INT32_MAX))))
            throw std::runtime_error("object overlap");
    } else {
        // More than two numbers mean inner key points, which might fall outside a shortened range,
        // so the length is then kept.
        fitIntoLayer(scene, layer, s, e, frames.size() > 2);
    }
    if (e < s || e > INT32_MAX)
        throw System::Exception::make(kPlace, "invalid frame number list.");
    ObjectRef object = scene.createObject(layer, int32_t(s), int32_t(e));
    try {
        object->readFlags(section);
        // The key points are taken relative to the alias's own first frame, so 40 in "10,40,99"
        // lands on 130 when the object starts at 100. They must exist before the effects load,
        // because each effect is given the section count.
        if (!frames.empty())
            object->addKeyPointsFromList(frames, frames.front(), kPlace);
        object->loadEffectIniFile(document, "Object");
    } catch (...) {
        removeAgain(scene, object, layer);
        throw;
    }
    return object;
}

void pushObjectAliasFileToObjectList(System::IniFile& document, std::string_view name, GroupIndexMap& groups,
    ObjectList& list)
{
    static constexpr const char* kPlace = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
    const auto section = document.getSection(name);
    const int32_t layer = section.getValue("layer").toInt();
    const auto frames = readFrameList(section, kPlace);
    // readFrameList has ensured that the last frame is not before the first, so testing the first
    // for a negative value covers both ends.
    if (layer < 0 || layer > 99999 || frames.front() < 0)
        throw System::Exception::make(kPlace, "invalid frame number list.");
    Object object;
    object.start = frames.front();
    object.end = frames.back();
    object.layer = layer;
    object.readFlags(section);
    object.addKeyPointsFromList(frames, frames.front(), kPlace);
    if (const int group = section.findValue("group").toInt(0); group != 0)
        Group::joinGroup(object, groups.groupOf(group));
    object.loadEffectIniFile(document, name);
    list.pushCopy(object);
}

ObjectRef loadObjectAliasFileEffect(Scene& scene, System::IniFile& document, int32_t layer, int32_t start, int32_t end)
{
    int64_t s = start;
    int64_t e = end;
    // A new object has no key points, so its range may be shortened to fit the gap.
    fitIntoLayer(scene, layer, s, e, false);
    if (e < s || e > INT32_MAX)
        throw System::Exception::make("Edit::LayerObjectManager::loadObjectAliasFileEffect", "invalid frame number list.");
    ObjectRef object = scene.createObject(layer, int32_t(s), int32_t(e));
    try {
        object->loadEffectAliasFile(document, nullptr);
    } catch (...) {
        removeAgain(scene, object, layer);
        throw;
    }
    return object;
}

} // namespace Edit::LayerObjectManager
