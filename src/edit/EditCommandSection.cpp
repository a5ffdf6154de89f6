// Commands on key points and lengths, and the moves of the current frame between them.
#include <algorithm>
#include <map>

#include "edit/CommandSupport.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "system/Log.h"
#include "undo/UndoService.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// Opens the transaction and sets the flags that endEdit acts on when the section goes out of
// scope. rebuildScene makes the scene rebuild while the lock is still held; the other flags drive
// the refreshes after it is released. Callers must still record each object before they change it.
void beginLengthEdit(UpdateSection& section)
{
    service().beginEdit(section);
    section.objectChanged = true;
    section.rebuildScene = true;
    section.resetSectionDisplay = true;
    section.refreshTimeSetting = true;
    section.openUndoStep();
}

// Without an undo service nothing is recorded and the edit goes ahead all the same.
void recordSection(const ObjectRef& object)
{
    if (auto* u = undo())
        u->addObjectSection(object);
}

// Gives null when no captureAtFrame is installed. The callers then hand a null pointer to
// addSection.
Undo::ValueCaptureRef captureAt(const Object& object, int32_t frame)
{
    auto& access = Undo::effectAccess();
    return access.captureAtFrame ? access.captureAtFrame(object, frame, false) : nullptr;
}

// The frame-length dialog; without one the starting value stands.
bool askFrames(const char16_t* title, int32_t& frames)
{
    auto& hooks = service().hooks;
    return !hooks.frameLengthDialog || hooks.frameLengthDialog(title, frames);
}

} // namespace

// The undo record and the value capture both come before addSection, so they see the object with
// its old key points. The capture must outlive the addSection call, which gets a bare pointer to
// it.
void EditCommand::createSection(const ObjectRef& object, int32_t frame)
{
    System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layer, frame);
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    recordSection(object);
    auto capture = captureAt(*object, frame);
    object->addSection(frame, capture.get());
}

// Splits every object of the range that accepts a key point at this frame, all in one transaction.
// Objects that refuse are skipped before anything is recorded for them.
void EditCommand::createSection(int32_t frame)
{
    const auto range = ObjectRange::get(*service().getCurrentScene());
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame, int(range.size()));
    UpdateSection section;
    beginObjectSettingEdit(section, nullptr);
    for (const auto& object : range) {
        if (!object->canAddSectionAt(frame))
            continue;
        recordSection(object);
        auto capture = captureAt(*object, frame);
        object->addSection(frame, capture.get());
    }
}

// The number counts sections as getSectionIndex does: the overload below passes k to remove the
// key point where section k begins.
void EditCommand::deleteSection(const ObjectRef& object, int32_t number)
{
    System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d", object->layer,
        object->start, number);
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    recordSection(object);
    object->removeSection(number);
}

// Removes the key point lying exactly on the frame from each object of the range. An object with
// no key point there is left alone and gets no undo record.
void EditCommand::deleteSection(int32_t frame)
{
    const auto range = ObjectRange::get(*service().getCurrentScene());
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame, int(range.size()));
    UpdateSection section;
    beginObjectSettingEdit(section, nullptr);
    for (const auto& object : range) {
        const int32_t k = object->getSectionIndex(frame);
        // Section 0 begins at the object's own start, which is no removable key point, so k must
        // be above 0. A frame inside a section fails the second test.
        if (k > 0 && object->keyPoint(size_t(k)) == frame) {
            recordSection(object);
            object->removeSection(k);
        }
    }
}

// Key points are stored as distances from the object's start, so n of them cut the length into n +
// 1 parts. An object on frames 100 to 109 with two key points has length 10 and gets 10 / 3 = 3
// and 20 / 3 = 6, giving parts of 3, 3 and 4 frames. With no key points the loop does not run.
void EditCommand::changeSectionSpaceEvenly(const ObjectRef& object)
{
    System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
    UpdateSection section;
    beginLengthEdit(section);
    recordUpdate(object);
    // The product k * length is formed in 64 bits, as it could pass the 32-bit range for a long
    // object with many key points.
    const int64_t n = int64_t(object->sections.size());
    const int64_t length = int64_t(object->end) - object->start + 1;
    for (int64_t k = 1; k <= n; ++k)
        object->sections[size_t(k - 1)] = int32_t(k * length / (n + 1));
}

void EditCommand::changeObjectLength()
{
    const auto range = ObjectRange::get(*service().getCurrentScene());
    if (range.empty())
        return;
    // The end frame belongs to the object, hence the + 1: frames 0 to 29 make 30. The first
    // object's length is the dialog's starting value, and without a dialog it is applied to the
    // whole range.
    int32_t frames = range.front()->end - range.front()->start + 1;
    if (!askFrames(u"オブジェクトの長さを変更", frames))
        return;
    const int32_t length = std::max(1, frames);
    System::Log::info("Edit::EditCommand::changeObjectLength", "change object length num=%d length=%d",
        int(range.size()), length);
    UpdateSection section;
    beginLengthEdit(section);
    for (const auto& object : range) {
        recordUpdate(object);
        section.scene->resizeObject(*object, length);
    }
}

void EditCommand::changeSectionLength(const ObjectRef& object, int32_t index)
{
    // An object with n key points has n + 1 sections, so an index equal to sections.size() is
    // valid and means the last one.
    if (index < 0 || size_t(index) > object->sections.size())
        return;
    int32_t frames = object->keyPoint(size_t(index) + 1) - object->keyPoint(size_t(index));
    if (!askFrames(u"区間の長さを変更", frames))
        return;
    const int32_t length = std::max(1, frames);
    System::Log::info("Edit::EditCommand::changeSectionLength", "change section length section=%d length=%d", index,
        length);
    UpdateSection section;
    beginLengthEdit(section);
    recordUpdate(object);
    section.scene->resizeSection(*object, index, length);
}

// Finds the empty frames before each object of the range, then closes them all in one call. The
// gaps are collected before anything moves, so each is measured on the original positions.
void EditCommand::removeObjectLeftGap()
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d", int(range.size()));
    UpdateSection section;
    beginLengthEdit(section);
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> gaps;
    for (const auto& object : range) {
        auto& entry = scene.getLayerEntry(object->layer);
        const size_t i = entry.upperBound(object->start - 1);
        // With no earlier object on the layer the gap begins at frame 0, which is why -1 stands
        // in. If the previous object ends at 49 and this one starts at 80, the gap is 50 to 79;
        // starting at 50 gives none.
        const int32_t previousEnd = i > 0 ? entry.objects[i - 1]->end : -1;
        if (previousEnd + 1 < object->start)
            gaps[object->layer].emplace_back(previousEnd + 1, object->start - 1);
    }
    if (!scene.selection.objects.empty())
        scene.selection.clear();
    std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> spans(gaps.begin(), gaps.end());
    shiftObjectsOverGaps(section, spans);
}

void EditCommand::insertNullFrame(int32_t frame)
{
    // Starting from 0 means that without a dialog askFrames leaves 0 and the command does nothing.
    int32_t length = 0;
    if (!askFrames(u"空のフレームを挿入", length) || length <= 0)
        return;
    System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", length);
    UpdateSection section;
    beginLengthEdit(section);
    auto& scene = *section.scene;
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
        auto& entry = scene.getLayerEntry(layer);
        for (size_t i = entry.lowerBound(frame); i < entry.objects.size(); ++i) {
            const auto& object = entry.objects[i];
            // An object already running when the frame comes is neither cut nor moved. Inserting
            // 10 frames at 50 leaves an object on 40 to 60 in place and takes one on 61 to 70 to
            // 71 to 80.
            if (object->start < frame)
                continue;
            recordUpdate(object);
            // The sum is formed in 64 bits and capped, so a large length cannot overflow a frame
            // number. Key points need no change, being relative to the start.
            object->start = int32_t(std::min<int64_t>(int64_t(object->start) + length, 2000000000));
            object->end = int32_t(std::min<int64_t>(int64_t(object->end) + length, 2000000000));
            entry.markMoved(*object);
        }
    }
}

void EditCommand::moveToNextSectionPoint()
{
    auto& scene = *service().getCurrentScene();
    const auto object = scene.focusObject;
    if (!object)
        return;
    const int32_t t = scene.cursorFrame;
    // From before the object the first stop is its start; otherwise it is the key point that
    // closes the section under the cursor.
    int32_t target = object->start;
    if (t >= object->start)
        target = object->keyPoint(size_t(object->getSectionIndex(t)) + 1);
    if (target != t)
        service().setCurrentFrame(target);
}

void EditCommand::moveToPrevSectionPoint()
{
    auto& scene = *service().getCurrentScene();
    const auto object = scene.focusObject;
    if (!object)
        return;
    const int32_t t = scene.cursorFrame;
    int32_t target = object->end;
    if (t <= object->end) {
        const int32_t k = object->getSectionIndex(t);
        const int32_t first = object->keyPoint(size_t(k));
        // Goes to the start of the current section, or one section further back when the cursor is
        // already there. With key points at 100, 130 and 160, frame 145 goes to 130, and frame 160
        // goes to 130 too. The k <= 1 case also keeps k - 1 from going below zero.
        target = first < t ? first : k <= 1 ? object->start : object->keyPoint(size_t(k - 1));
    }
    if (target != t)
        service().setCurrentFrame(target);
}

void EditCommand::jumpToTime()
{
    int32_t frames = service().getCurrentScene()->cursorFrame;
    // The dialog is required here, unlike in askFrames: without one there is no new frame to go
    // to.
    if (service().hooks.frameLengthDialog && service().hooks.frameLengthDialog(u"指定時間に移動", frames))
        service().setCurrentFrame(frames);
}

// Asks the same question of the range as createSection does for each object, at the cursor frame.
bool EditCommand::canCreateSection()
{
    auto& scene = *service().getCurrentScene();
    const int32_t t = scene.cursorFrame;
    return ObjectRange::anyOf(scene, [t](const Object& o) { return o.canAddSectionAt(t); });
}

bool EditCommand::canDeleteSection()
{
    auto& scene = *service().getCurrentScene();
    const int32_t t = scene.cursorFrame;
    // Only a key point between two sections can go: the object's own start and end stay.
    return ObjectRange::anyOf(scene, [t](const Object& o) {
        const int32_t k = o.getSectionIndex(t);
        return k > 0 && o.keyPoint(size_t(k)) == t && o.hasSplittableSection(t);
    });
}

} // namespace Edit
