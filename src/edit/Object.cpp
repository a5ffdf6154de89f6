/*
 * Maintains an object's time structure and the effect values tied to it. Inner key points are
 * stored as offsets from the start, so moving the start moves them too, while callers mostly speak
 * in absolute frames. Adding or removing a key point also changes the anchor values of the effects
 * through Undo::effectAccess, which keeps both sides in step. Splitting copies the object twice
 * and cuts each copy down; joining extends the earlier object and turns the seam into a key point.
 */
#include "edit/Object.h"

#include <algorithm>

#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/Scene.h"

namespace Edit {

Object::~Object()
{
    // The group holds raw addresses, so a member must leave before it dies. For a copy that shares
    // the pointer without being a member, the erase finds nothing.
    if (group)
        group->members.erase(this);
}

int32_t Object::keyPoint(size_t k) const
{
    if (k == 0)
        return start;
    // With start 10, offsets 20 and 50 and end 99, the key points 0 to 3 are 10, 30, 60 and 99; a
    // higher index also gives the end.
    if (k <= sections.size())
        return start + sections[k - 1];
    return end;
}

int32_t Object::getSectionIndex(int32_t frame) const
{
    const int64_t offset = int64_t(frame) - start;
    // Finds the first offset greater than the frame's, so a frame on a key point belongs to the
    // section that begins there. With offsets 20 and 50, offset 19 gives 0 and offset 20 gives 1.
    return int32_t(std::upper_bound(sections.begin(), sections.end(), offset,
                       [](int64_t value, int32_t s) { return value < s; })
        - sections.begin());
}

bool Object::canAddSectionAt(int32_t frame) const
{
    const size_t k = size_t(getSectionIndex(frame));
    const int64_t b = keyPoint(k);
    const int64_t length = int64_t(keyPoint(k + 1)) - b;
    const int64_t d = int64_t(frame) - b;
    // The frame must lie strictly between two key points: a section from 10 to 30 accepts 11 to
    // 29.
    return d >= 1 && d < length;
}

bool Object::hasSplittableSection(int32_t frame) const
{
    // Walks the sections the way addSection does, so it tells beforehand whether that call would
    // find room.
    for (size_t k = size_t(getSectionIndex(frame)); k <= sections.size(); ++k)
        if (keyPoint(k + 1) - keyPoint(k) > 1)
            return true;
    return false;
}

void Object::addSection(int32_t frame, const Undo::ValueCapture* capture)
{
    size_t k = size_t(getSectionIndex(frame));
    while (k <= sections.size() && keyPoint(k + 1) - keyPoint(k) <= 1)
        ++k;
    if (k > sections.size())
        return;
    int32_t point = frame;
    // A frame on a boundary is nudged inside: in a last section from 10 to 30, frame 10 becomes 11
    // and 30 becomes 29. If short sections were skipped, the point lands one frame into the
    // section found.
    if (point <= keyPoint(k))
        point = keyPoint(k) + 1;
    if (point >= keyPoint(k + 1))
        point = keyPoint(k + 1) - 1;
    sections.insert(sections.begin() + std::ptrdiff_t(k), point - start);
    auto& access = Undo::effectAccess();
    for (size_t i = 0; i < effects.size(); ++i)
        access.setInsertedAnchorValue(*effects[i], int32_t(i), int32_t(k), capture);
}

void Object::removeSection(int32_t number)
{
    // Numbers count inner key points from 1; the object's own start and end can't be removed.
    if (number < 1 || size_t(number) > sections.size())
        return;
    sections.erase(sections.begin() + (number - 1));
    auto& access = Undo::effectAccess();
    for (auto& effect : effects)
        access.removeAnchorValue(*effect, number);
}

void Object::copyTo(Object& other) const
{
    other.clipping = clipping;
    other.camera = camera;
    other.layer = layer;
    other.start = start;
    other.end = end;
    other.sections = sections;
    EffectManager::copyEffectsTo(*this, other);
    other.group = group;
}

bool Object::splitAt(int32_t frame, Object& left, Object& right, Scene&) const
{
    // The frame becomes the first of the right half, so the object's start is refused but its end
    // is allowed.
    if (start >= frame || end < frame)
        return false;
    copyTo(left);
    copyTo(right);
    auto& access = Undo::effectAccess();
    if (access.captureAtFrame) {
        // Both captures read the unsplit object, so each half keeps the values seen at its new
        // edge. They are stored before key points are removed, while the left's last boundary
        // still has index sections.size() + 1.
        auto leftValues = access.captureAtFrame(*this, frame - 1, false);
        auto rightValues = access.captureAtFrame(*this, frame, false);
        for (size_t i = 0; i < effects.size(); ++i) {
            if (leftValues)
                access.setAnchorValueFromMap(*left.effects[i], int32_t(i), int32_t(sections.size()) + 1, *leftValues);
            if (rightValues)
                access.setAnchorValueFromMap(*right.effects[i], int32_t(i), 0, *rightValues);
        }
    }
    // Going backwards keeps the numbers of the remaining key points valid. For a split at 50, a
    // key point at 49 or 50 goes from both halves, because it would sit on or outside their edges.
    for (size_t i = sections.size(); i-- > 0;) {
        const int32_t g = start + sections[i];
        if (g + 1 >= frame)
            left.removeSection(int32_t(i) + 1);
        if (g <= frame)
            right.removeSection(int32_t(i) + 1);
    }
    left.end = frame - 1;
    right.start = frame;
    // Offsets are rebased to the new start: for an object from 10 split at 50, offset 50 becomes
    // 10, still frame 60.
    for (auto& offset : right.sections)
        offset -= frame - start;
    return true;
}

bool Object::appendChained(Object& previous)
{
    if (previous.layer != layer || int64_t(previous.end) + 1 != start)
        return false;
    auto& access = Undo::effectAccess();
    // The boundary past the last key point reads each item's last value.
    constexpr int32_t kLastBoundary = 1 << 30;
    Undo::ValueCaptureRef own;
    Undo::ValueCaptureRef previousValues;
    if (access.captureAtSection) {
        // Both captures must precede the changes to the previous object, whose values depend on
        // its range and key points.
        own = access.captureAtSection(*this, kLastBoundary, &previous);
        previousValues = access.captureAtSection(previous, kLastBoundary, nullptr);
    }
    // The end grows first so that the seam lies inside the range: 0-29 followed by 30-59 becomes
    // 0-59 with a key point at 30.
    previous.end = end;
    previous.addSection(start, previousValues.get());
    if (own) {
        // Counted after addSection, so that it names the final boundary of the extended object.
        const int32_t last = int32_t(previous.sections.size()) + 1;
        for (size_t i = 0; i < previous.effects.size(); ++i)
            access.setAnchorValueFromMap(*previous.effects[i], int32_t(i), last, *own);
    }
    return true;
}

} // namespace Edit
