/*
 * Carries out the timeline's commands on objects and their effects as undoable transactions. A
 * changing command typically collects its targets, opens an UpdateSection, which also opens the
 * undo step, and then records and applies each change. Cutting works by replacement: splitParts
 * makes new parts, the kept ones are recorded as created, the original as deleted, and unwanted
 * parts are dropped unrecorded. Cut, copy, trim and paste share the service's object clipboard.
 * Updates and effect lists must be recorded before the change, a creation once the object is
 * filled.
 */
#include "edit/EditCommand.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "edit/CommandSupport.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/ObjectList.h"
#include "platform/ui/Application.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// The focus moves only if it was on the replaced object and there is a part to take it; otherwise
// focusChanged stays untouched.
void moveFocus(UpdateSection& section, const ObjectRef& from, const ObjectRef& to)
{
    auto& scene = *section.scene;
    if (scene.focusObject == from && to) {
        scene.focusObject = to;
        section.focusChanged = true;
    }
}

void clearSelection(Scene& scene)
{
    if (!scene.selection.objects.empty())
        scene.selection.clear();
}

// What a cut or trim keeps of an object: a recorded new part in the object's group that takes
// the focus from it. When a cut keeps both sides, the right one takes it, as after a split.
void keepPart(UpdateSection& section, const ObjectRef& object, const ObjectRef& part, bool takesFocus = true)
{
    // The part has to be recorded as created before its group change is, so the undo step holds
    // the two in the order they happened.
    recordCreate(part);
    if (object->group)
        joinRecorded(part, object->group);
    if (takesFocus)
        moveFocus(section, object, part);
}

// A part made only to be cut again: it never reached the undo record.
void dropPart(UpdateSection& section, const ObjectRef& part)
{
    section.scene->getLayerEntry(part->layer).removeObject(part.get());
    // A negative layer marks the part as placed nowhere; shiftObjectsOverGaps skips such layers.
    part->layer = -1;
}

// A test tool: in automation mode, TARVOK2_AUTOMATION_THROW_IN_OBJECT_CREATION names effects
// ("|" between them) whose new objects fail as they are made (placed, not yet recorded), as a
// file that the input refuses half-way would make them fail.
void failInAutomation(const std::u16string& effectName)
{
    const char* names = std::getenv("TARVOK2_AUTOMATION_THROW_IN_OBJECT_CREATION");
    // Both strings are wrapped in bars so that only whole names match: in the list "AB|C" the
    // effect "B" is not found, because "|AB|C|" does not contain "|B|".
    if (names && Platform::Application::automationMode()
        && ("|" + std::string(names) + "|").find("|" + utf8(effectName) + "|") != std::string::npos)
        throw System::Exception::make("Edit::EditCommand::createObject", "object creation failed.",
            "TARVOK2_AUTOMATION_THROW_IN_OBJECT_CREATION");
}

// The frame range [a, z1 - 1] and the command range of cut range and trim; the range is
// empty without a selected frame range.
std::vector<ObjectRef> frameRangeTargets(Scene& scene, int32_t& a, int32_t& z1)
{
    // z1 is the first frame after the range: a selection of 20 to 30 gives a = 20 and z1 = 31, and
    // the second cut falls at 31.
    a = scene.rangeStart;
    z1 = scene.rangeEnd + 1;
    if (scene.rangeStart < 0 || scene.rangeEnd < 0)
        return {};
    return ObjectRange::get(scene);
}

// The timeline hears of the cleared range once the transaction has let the project go.
void clearFrameRange(UpdateSection& section)
{
    section.scene->rangeStart = section.scene->rangeEnd = -1;
    section.frameRangeChanged = true;
}

// Either all three are set or none is, so callers test left alone.
struct ThreeParts {
    ObjectRef left, middle, right;
};

// An object cut at a and again at z1; all empty when either cut is refused (the parts made
// so far are dropped again). The middle of the first cut goes too: it is cut in two.
ThreeParts splitThree(UpdateSection& section, const ObjectRef& object, int32_t a, int32_t z1)
{
    // With an object at 10 to 50, a = 20 and z1 = 31, the first cut gives 10 to 19 and a rest of
    // 20 to 50; the second cuts the rest into 20 to 30 and 31 to 50.
    auto [left, rest] = EditCommand::splitParts(section, object, a);
    if (!left)
        return {};
    auto [middle, right] = EditCommand::splitParts(section, rest, z1);
    dropPart(section, rest);
    if (!middle) {
        dropPart(section, left);
        return {};
    }
    return {left, middle, right};
}

} // namespace

// --- shared pieces ---

void EditCommand::removeFromScene(UpdateSection& section, const ObjectRef& object)
{
    // Recorded while the object still has its place in the scene, before unplaceObject takes it
    // off.
    if (auto* u = undo())
        u->addObjectDelete(object);
    section.scene->unplaceObject(*object);
}

// Makes two new ungrouped parts and leaves the original in the scene; the caller records the parts
// it keeps and removes the original. The cut needs start < frame <= end, so each side has at least
// one frame: 10 to 50 cut at 20 gives 10 to 19 and 20 to 50, while a cut at 10 or at 51 returns
// empty references.
std::pair<ObjectRef, ObjectRef> EditCommand::splitParts(UpdateSection& section, const ObjectRef& object, int32_t frame)
{
    auto& scene = *section.scene;
    if (object->start >= frame || object->end < frame)
        return {};
    ObjectRef left = scene.createObject(object->layer, object->start, frame - 1);
    ObjectRef right = scene.createObject(object->layer, frame, object->end);
    bool done = false;
    // An exception from splitAt counts as a refusal. Both parts are already in the layer by then,
    // so they must be taken out again below or they would stay beside the original.
    try {
        done = object->splitAt(frame, *left, *right, scene);
    } catch (...) {
        done = false;
    }
    // Group membership is left to the callers: a split forms new groups, while a cut or trim keeps
    // the old one.
    left->group.reset();
    right->group.reset();
    if (!done) {
        for (auto& part : {left, right}) {
            scene.getLayerEntry(part->layer).removeObject(part.get());
            part->layer = -1;
        }
        return {};
    }
    auto& access = Undo::effectAccess();
    // Each part's input effect is told of the part and of the object it came from, so the original
    // must still be alive here.
    for (auto& part : {left, right})
        if (!part->effects.empty() && access.type(*part->effects.front()) == Undo::kInput && access.sendRequest)
            access.sendRequest(*part->effects.front(), 3, part.get(), reinterpret_cast<intptr_t>(object.get()));
    return {left, right};
}

// Appends an effect by name, gives it the definition's default values and brings its section count
// in line with the object's. With follow set it is moved directly behind that effect; null leaves
// it where setEffectByDefine put it. Nothing is recorded here, so callers changing an existing
// object record its effect list first.
Undo::EffectRef EditCommand::addEffect(Object& object, std::u16string_view name, const Effect::EffectBase* follow)
{
    auto& access = Undo::effectAccess();
    auto define = access.findEffect(name);
    Undo::EffectRef effect = EffectManager::setEffectByDefine(object, define);
    access.setItemData(*effect, *access.defaultInstance(define));
    EffectManager::setSectionCount(*effect, object.sectionCount());
    if (follow)
        EffectManager::moveFilterAfter(object, effect.get(), follow);
    return effect;
}

// --- create and delete ---

ObjectRef EditCommand::createObject(const std::u16string& effectName, int32_t layer, int32_t frame, CreateCallback callback)
{
    System::Log::info("Edit::EditCommand::createObject", "create object [%s] layer=%d frame=%d",
        utf8(effectName).c_str(), layer, frame);
    UpdateSection section;
    beginObjectEdit(section);
    auto& scene = *section.scene;
    scene.ensureLayer(layer);
    int64_t start = std::max(0, frame);
    // The default length shrinks as the zoom grows: a displayZoom of 10000 gives an end 80 frames
    // after the start. The lower bound of 1 prevents a division by zero, and 64-bit values keep
    // the shifts below from overflowing.
    int64_t end = start + 800000 / std::max(1, int32_t(scene.displayZoom));
    auto& entry = scene.getLayerEntry(layer);
    for (size_t i = entry.lowerBound(int32_t(start)); i < entry.objects.size(); ++i) {
        const auto& o = *entry.objects[i];
        // An object covering the start pushes the whole span behind itself. With a span of 5 to 85
        // and an object at 0 to 9 the shift is 5, giving 10 to 90; the next object is then checked
        // against the new start.
        if (o.start <= start) {
            const int64_t shift = int64_t(o.end) - start + 1;
            start += shift;
            end += shift;
            continue;
        }
        // The first object beyond the start limits the end. As it starts after start, at least one
        // frame always remains.
        if (end >= o.start)
            end = o.start - 1;
        break;
    }
    ObjectRef object = scene.createObjectWithEffect(effectName, layer, int32_t(start), int32_t(end));
    try {
        // The callback runs before recordCreate, so what it adds to the object is part of the
        // recorded creation.
        if (callback)
            callback(object, section);
        failInAutomation(effectName);
    } catch (...) {
        // Nothing of the object was recorded yet: it goes again rather than stay where
        // Ctrl+Z could not take it off.
        dropPart(section, object);
        throw;
    }
    recordCreate(object);
    if (scene.focusObject != object) {
        scene.focusObject = object;
        section.focusChanged = true;
    }
    return object;
}

void EditCommand::deleteObject()
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    // Leaves before a transaction is opened, so an empty selection does not produce an empty undo
    // step.
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::deleteObject", "delete object num=%d", int(range.size()));
    UpdateSection section;
    beginObjectEdit(section);
    for (const auto& object : range)
        removeFromScene(section, object);
    clearSelection(scene);
}

// --- split ---

void EditCommand::splitObject(int32_t frame)
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::splitObject", "split object num=%d frame=%d", int(range.size()), frame);
    UpdateSection section;
    beginObjectEdit(section);
    // One map for each side, keyed by the old group: the left parts of objects that shared a group
    // share a new one, and so do the right parts. The two sides end up in separate groups, and an
    // object the cut does not touch stays in its old one.
    GroupIndexMap firstParts;
    GroupIndexMap secondParts;
    for (const auto& object : range) {
        auto [left, right] = splitParts(section, object, frame);
        if (!left)
            continue;
        recordCreate(left);
        recordCreate(right);
        if (object->group) {
            joinRecorded(left, firstParts.groupOf(firstParts.indexOf(object->group.get())));
            joinRecorded(right, secondParts.groupOf(secondParts.indexOf(object->group.get())));
        }
        removeFromScene(section, object);
        moveFocus(section, object, right);
    }
}

// --- cut, copy, paste ---

void EditCommand::copyObject()
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::copyObject", "copy object num=%d", int(range.size()));
    auto& clipboard = service().objectClipboard;
    // Cleared only after the range proved non-empty, so copying nothing keeps the earlier
    // clipboard.
    clipboard.clear();
    for (const auto& object : range)
        clipboard.pushCopy(*object);
}

void EditCommand::cutObject(bool close)
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.empty())
        return;
    // A selected frame range turns the command into a cut of that range, which handles partly
    // covered objects and opens its own transaction.
    if (scene.rangeStart >= 0 && scene.rangeEnd >= 0) {
        System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", int(range.size()));
        cutObjectRange(close);
        return;
    }
    System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", int(range.size()));
    // The copies are taken before removal, and they also serve as the list of gaps when close is
    // set, because they still hold layer, start and end.
    copyObject();
    UpdateSection section;
    beginObjectEdit(section, true);
    for (const auto& object : range)
        removeFromScene(section, object);
    if (close)
        closeObjectGaps(section, service().objectClipboard.objects);
    clearSelection(scene);
}

void EditCommand::closeObjectGaps(UpdateSection& section, const std::vector<ObjectRef>& removed)
{
    section.scene->rebuild();
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> byLayer;
    // Spans are collected by layer, so objects on layers that lost nothing do not move.
    for (const auto& o : removed)
        byLayer[o->layer].emplace_back(o->start, o->end);
    std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> spans(byLayer.begin(), byLayer.end());
    shiftObjectsOverGaps(section, spans);
}

void EditCommand::shiftObjectsOverGaps(UpdateSection& section,
    std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>>& spans)
{
    auto& scene = *section.scene;
    for (auto& [layer, list] : spans) {
        if (list.empty() || layer < 0)
            continue;
        // Sorted by start, so the loop below can add up the gaps with a single forward index.
        std::sort(list.begin(), list.end());
        auto& entry = scene.getLayerEntry(layer);
        // Objects are moved by value from a snapshot of the list: moving marks the order dirty.
        const auto objects = entry.objects;
        size_t next = 1;
        // The shift grows by the length of each gap passed. With gaps at 10 to 19 and 40 to 49, an
        // object at 20 to 39 moves by -10 to 10 to 29, and one at 50 to 59 moves by -20 to 30 to
        // 39.
        int64_t shift = -(int64_t(list[0].second) - list[0].first + 1);
        for (size_t i = entry.lowerBound(list[0].second); i < objects.size(); ++i) {
            const auto& object = objects[i];
            while (next < list.size() && list[next].second < object->end) {
                shift -= int64_t(list[next].second) - list[next].first + 1;
                ++next;
            }
            // The undo record needs the old position, so it comes before start and end change.
            recordUpdate(object);
            object->start = int32_t(std::max<int64_t>(0, object->start + shift));
            object->end = int32_t(std::max<int64_t>(object->start, object->end + shift));
            entry.markMoved(*object);
        }
    }
    section.rebuildScene = true;
}

void EditCommand::cutObjectRange(bool close)
{
    auto& scene = *service().getCurrentScene();
    int32_t a = 0, z1 = 0;
    const auto range = frameRangeTargets(scene, a, z1);
    if (range.empty())
        return;
    auto& clipboard = service().objectClipboard;
    // Emptied only once there is something to cut; pieces are added one by one below, and later
    // give the gaps to close.
    clipboard.clear();
    UpdateSection section;
    beginObjectEdit(section, true);
    for (const auto& o : range) {
        // Each flag says that a boundary falls inside the object, the same condition splitParts
        // demands for a cut. With a = 20 and z1 = 31, an object at 10 to 50 sets both, 10 to 25
        // only overA and 25 to 50 only overZ; 22 to 28 sets neither and is taken whole.
        const bool overA = o->start < a && a <= o->end;
        const bool overZ = o->start < z1 && z1 <= o->end;
        if (overA && overZ) {
            auto parts = splitThree(section, o, a, z1);
            if (!parts.left)
                continue;
            keepPart(section, o, parts.left, false);
            keepPart(section, o, parts.right);
            // Copied before dropPart, which sets the layer to -1; a copy taken afterwards would
            // give closeObjectGaps no usable layer.
            clipboard.pushCopy(*parts.middle);
            removeFromScene(section, o);
            dropPart(section, parts.middle);
        } else if (overA || overZ) {
            auto [left, right] = splitParts(section, o, overA ? a : z1);
            // A refused cut leaves the original in place, unrecorded and not copied.
            if (!left)
                continue;
            // The part outside the range is kept: the left one when the range begins inside the
            // object, the right one when it ends there.
            keepPart(section, o, overA ? left : right);
            clipboard.pushCopy(overA ? *right : *left);
            removeFromScene(section, o);
            dropPart(section, overA ? right : left);
        } else if (a <= o->start && o->end < z1) {
            clipboard.pushCopy(*o);
            removeFromScene(section, o);
        }
    }
    clearSelection(scene);
    if (close) {
        closeObjectGaps(section, clipboard.objects);
        if (a < scene.cursorFrame) {
            const int32_t t = scene.cursorFrame;
            scene.rebuild();
            // A cursor behind the removed range moves back by its length, one inside it goes to
            // its start. With a = 20 and z1 = 31, frame 50 becomes 39 and frame 25 becomes 20. The
            // scene is rebuilt before lastFrame is read as the upper limit.
            scene.cursorFrame = std::clamp(z1 < t ? t - (z1 - a) : a, 0, std::max(0, scene.lastFrame));
            section.frameChanged = true;
        }
        clearFrameRange(section);
    }
}

void EditCommand::trimObject()
{
    auto& scene = *service().getCurrentScene();
    int32_t a = 0, z1 = 0;
    const auto range = frameRangeTargets(scene, a, z1);
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", int(range.size()));
    auto& clipboard = service().objectClipboard;
    clipboard.clear();
    UpdateSection section;
    beginObjectEdit(section, true);
    // Where the trimmed objects started: the kept parts move there.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> noted;
    // The reverse of the range cut: the part inside the range stays and the pieces outside go to
    // the clipboard. Objects lying wholly inside or wholly outside the range are left as they are.
    for (const auto& o : range) {
        const bool overA = o->start < a && a <= o->end;
        const bool overZ = o->start < z1 && z1 <= o->end;
        // Noted before the cut, since the original's place is needed to find and move the kept
        // part later.
        const std::tuple<int32_t, int32_t, int32_t> place{o->layer, o->start, o->end};
        if (overA && overZ) {
            auto parts = splitThree(section, o, a, z1);
            if (!parts.left)
                continue;
            keepPart(section, o, parts.middle);
            clipboard.pushCopy(*parts.left);
            clipboard.pushCopy(*parts.right);
            removeFromScene(section, o);
            dropPart(section, parts.left);
            dropPart(section, parts.right);
            noted.push_back(place);
        } else if (overA || overZ) {
            auto [left, right] = splitParts(section, o, overA ? a : z1);
            if (!left)
                continue;
            keepPart(section, o, overA ? right : left);
            clipboard.pushCopy(overA ? *left : *right);
            removeFromScene(section, o);
            dropPart(section, overA ? left : right);
            // Only a part that lost its beginning has to move; when just the end was cut off, the
            // left part already starts where the object did.
            if (overA)
                noted.push_back(place);
        }
    }
    clearSelection(scene);
    scene.rebuild();
    for (const auto& [layer, s, e] : noted) {
        // Looks for the kept part within the original's span and moves it to the original start.
        // An object at 10 to 50 trimmed to 20 to 30 has a shift of -10 and ends at 10 to 20. Its
        // new place lies inside the old span, so it cannot run into a neighbour.
        if (auto kept = scene.getLayerEntry(layer).findNearestObject(s, e)) {
            recordUpdate(kept);
            const int32_t shift = s - kept->start;
            kept->start += shift;
            kept->end += shift;
            scene.getLayerEntry(layer).markMoved(*kept);
        }
    }
    clearFrameRange(section);
}

void EditCommand::pasteObject(int32_t layer, int32_t frame)
{
    auto& clipboard = service().objectClipboard;
    if (clipboard.empty())
        return;
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", int(clipboard.objects.size()));
    // Negative positions are raised to layer 0 and frame 0.
    clipboard.paste(std::max(0, layer), std::max(0, frame), false);
}

void EditCommand::pasteObject()
{
    auto& clipboard = service().objectClipboard;
    if (clipboard.empty())
        return;
    // Over the timeline's objects the paste goes where the pointer is, as from its menu.
    if (service().hooks.placeUnderPointer)
        if (const auto place = service().hooks.placeUnderPointer()) {
            pasteObject(place->first, place->second);
            return;
        }
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", int(clipboard.objects.size()));
    auto& scene = *service().getCurrentScene();
    ObjectBounds::compute(clipboard.bounds, clipboard.objects);
    const auto& b = clipboard.bounds;
    // The frames move only when the cursor is outside the copied span, and then the earliest
    // object starts at the cursor. For a span of 100 to 200, a cursor at 250 gives an offset of
    // 150, while one at 150 gives 0 and the paste keeps its frames.
    const int32_t frameOffset
        = scene.cursorFrame < b.minFrame || scene.cursorFrame > b.maxFrame ? scene.cursorFrame - b.minFrame : 0;
    int32_t layerOffset = b.maxLayer - b.minLayer;
    // The body is empty, so the search ends only through fitsAt itself moving on to another layer
    // offset after a refusal.
    while (!clipboard.fitsAt(frameOffset, layerOffset)) {
    }
    // placeAt takes the layer offset first, fitsAt the frame offset; with both being integers, a
    // swap would compile unnoticed.
    clipboard.placeAt(layerOffset, frameOffset, false);
}

void EditCommand::duplicateObject()
{
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.empty())
        return;
    System::Log::info("Edit::EditCommand::duplicateObject", "duplicate object num=%d", int(range.size()));
    // A list of its own, so duplicating leaves the clipboard as it was.
    ObjectList list(service());
    for (const auto& object : range)
        list.pushCopy(*object);
    ObjectBounds::compute(list.bounds, list.objects);
    int32_t layerOffset = list.bounds.maxLayer - list.bounds.minLayer;
    // The frame offset stays 0: the duplicates keep their frames and only look for free layers.
    while (!list.fitsAt(0, layerOffset)) {
    }
    list.placeAt(layerOffset, 0, false);
}

// --- audio and effects ---

bool EditCommand::canSeparateAudioObject()
{
    // Requires exactly one target object with at least two effects, the first an input and both of
    // the first two handling picture and sound together. The optional getSeparateAudioInfo hook
    // must exist and answer non-zero; separateAudioObject relies on this when it calls the hook
    // unchecked.
    auto& scene = *service().getCurrentScene();
    const auto range = ObjectRange::get(scene);
    if (range.size() != 1 || range[0]->effects.size() < 2)
        return false;
    auto& access = Undo::effectAccess();
    const auto& input = *range[0]->effects[0];
    return access.type(input) == Undo::kInput && access.media(input) == Undo::kBoth
        && access.media(*range[0]->effects[1]) == Undo::kBoth && access.getSeparateAudioInfo
        && access.getSeparateAudioInfo(input, 0) != 0;
}

void EditCommand::separateAudioObject()
{
    if (!canSeparateAudioObject())
        return;
    auto& scene = *service().getCurrentScene();
    const ObjectRef object = ObjectRange::get(scene).front();
    System::Log::info("Edit::EditCommand::separateAudioObject", "separate audio layer=%d", object->layer);
    auto& access = Undo::effectAccess();
    UpdateSection section;
    beginObjectEdit(section);
    section.refreshAllSettings();
    section.changedObject = object;
    // At least one copy is made even if the reported number is zero or negative.
    const int32_t tracks = std::max(1, access.getSeparateAudioInfo(*object->effects[0], 1));
    int32_t layer = object->layer;
    for (int32_t k = 0; k < tracks; ++k) {
        if (k > 0)
            ++layer;
        // The first search starts on the object's own layer, which the object itself occupies, so
        // the copy lands on a later one. Each further track starts one layer after the previous
        // copy.
        while (scene.getLayerEntry(layer).findNearestObject(object->start, object->end))
            ++layer;
        auto copy = scene.createObject(layer, object->start, object->end);
        object->copyTo(*copy);
        copy->group.reset();
        copy->layer = layer;
        // With several tracks, each copy's input is told its index, counted from 0; a single track
        // needs no such request.
        if (tracks > 1 && access.sendRequest)
            access.sendRequest(*copy->effects[0], 6, copy.get(), k);
        recordCreate(copy);
        // The creation is recorded with the copied chain, then the chain again before the audio
        // output replaces the old one, so every record precedes its change.
        recordEffectList(copy);
        addEffect(*copy, u"音声再生", nullptr);
        EffectManager::refreshOutputEffect(*copy);
    }
    recordEffectList(object);
    // The original keeps its place and gets the drawing output, so picture and sound are now
    // separate objects.
    addEffect(*object, u"標準描画", nullptr);
    EffectManager::refreshOutputEffect(*object);
}

void EditCommand::setEffect(const ObjectRef& object, Undo::EffectAccess::Define define, const Undo::EffectRef& effect,
    bool replace)
{
    auto& access = Undo::effectAccess();
    const std::u16string name = access.defineName(define);
    System::Log::info("Edit::EditCommand::setEffect", "set effect [%s] layer=%d frame=%d", utf8(name).c_str(),
        object->layer, object->start);
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    recordEffectList(object);
    // The new effect goes in behind the given one before that is removed, so a replacement takes
    // over its position. With a null effect it is simply added, even if replace is set.
    addEffect(*object, name, effect.get());
    if (replace && effect)
        EffectManager::removeEffect(*object, effect.get());
    EffectManager::refreshOutputEffect(*object);
}

void EditCommand::removeEffect(const ObjectRef& object, const Undo::EffectRef& effect)
{
    auto& access = Undo::effectAccess();
    System::Log::info("Edit::EditCommand::removeEffect", "remove effect [%s] layer=%d frame=%d",
        utf8(access.name(*effect)).c_str(), object->layer, object->start);
    UpdateSection section;
    beginObjectSettingEdit(section, object);
    // The chain is recorded while the effect is still in it, so undo can bring it back.
    recordEffectList(object);
    EffectManager::removeEffect(*object, effect.get());
}

} // namespace Edit
