// Lengths of objects and sections within the free room on their layer.
#include <algorithm>

#include "edit/Scene.h"

namespace Edit {

Object* Scene::nextOnLayer(const Object& object)
{
    auto& entry = getLayerEntry(object.layer);
    // end is inclusive, so the search from end + 1 passes over the object itself.
    const size_t i = entry.lowerBound(object.end + 1);
    return i < entry.objects.size() && entry.objects[i].get() != &object ? entry.objects[i].get() : nullptr;
}

void Scene::markResized(const Object& object)
{
    if (object.layer >= 0 && size_t(object.layer) < layers.size())
        layers[size_t(object.layer)]->markMoved(object);
}

void Scene::setObjectLength(Object& object, int32_t length, bool keepEnd)
{
    if (!object.sections.empty())
        return;
    // l is the distance from start to the inclusive end: length 10 gives 9, and 1 or less gives a
    // single frame.
    const int32_t l = length >= 2 ? length - 1 : 0;
    int32_t newStart = object.start;
    int32_t newEnd = object.end;
    if (keepEnd)
        newStart = std::max(0, object.end - l);
    else
        newEnd = int32_t(std::min<int64_t>(int64_t(object.start) + l, 2000000000));
    if (newStart == object.start && newEnd == object.end)
        return;
    // Shrinking cannot reach a neighbour, so only growth has to look at the layer.
    if (l < object.end - object.start) {
        object.start = newStart;
        object.end = newEnd;
        return;
    }
    auto& entry = getLayerEntry(object.layer);
    if (keepEnd) {
        // upperBound finds the first object starting at or after this start, normally the object
        // itself, so i - 1 is the one before. If that ends at 40, newStart is at least 41.
        const size_t i = entry.upperBound(object.start - 1);
        if (i > 0 && entry.objects[i - 1].get() != &object)
            newStart = std::max(newStart, entry.objects[i - 1]->end + 1);
        object.start = std::min(newStart, object.start);
    } else {
        if (Object* next = nextOnLayer(object))
            newEnd = std::min(newEnd, next->start - 1);
        // Blocked growth keeps the old end and never shortens the object.
        object.end = std::max(newEnd, object.end);
    }
}

void Scene::resizeObject(Object& object, int32_t length)
{
    int32_t target = int32_t(std::clamp<int64_t>(int64_t(object.start) + length - 1, object.start, 2000000000));
    if (Object* next = nextOnLayer(object); next && next->start <= target)
        target = next->start - 1;
    if (target == object.end)
        return;
    const int32_t oldLength = object.end - object.start;
    const float x = float(target - object.start) / float(oldLength < 2 ? 1 : oldLength);
    int32_t previous = 0;
    for (auto& offset : object.sections) {
        // Offsets stay strictly increasing after rounding: 10 and 11 scaled by 0.5 both become 5,
        // so the second is raised to 6.
        offset = std::max(previous + 1, int32_t(float(offset) * x));
        previous = offset;
    }
    const int32_t lastOffset = object.sections.empty() ? 0 : object.sections.back();
    object.end = std::max(target, object.start + lastOffset + 1);
    markResized(object);
}

void Scene::resizeSection(Object& object, int32_t section, int32_t length)
{
    // n offsets divide an object into n + 1 sections, so section may equal sections.size().
    if (section < 0 || size_t(section) > object.sections.size())
        return;
    const int32_t b = object.keyPoint(size_t(section));
    const int32_t c = object.keyPoint(size_t(section) + 1);
    // With end 99, growing a section from 30 to 40 frames gives 109.
    int64_t newEnd = int64_t(object.end) + length - (c - b);
    if (Object* next = nextOnLayer(object); next && next->start <= newEnd)
        newEnd = next->start - 1;
    // The section keeps at least one frame.
    newEnd = std::clamp<int64_t>(newEnd, int64_t(object.end) - (c - b) + 1, 2000000000);
    const int32_t delta = int32_t(newEnd - object.end);
    // Offset i closes section i, so this one and the later ones move by delta. The last section
    // has no offset, and only end moves.
    for (size_t i = size_t(section); i < object.sections.size(); ++i)
        object.sections[i] += delta;
    object.end = int32_t(newEnd);
    markResized(object);
}

} // namespace Edit
