// An object's sections in project and alias files.
#include <string>

#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "edit/Object.h"
#include "system/Exception.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Edit {

namespace {
// Builds section names such as "Object.2", counted from 0, for writing and reading alike.
std::string indexedName(std::string_view prefix, size_t index)
{
    std::string name(prefix);
    name += '.';
    name += std::to_string(index);
    return name;
}
} // namespace

void Object::readFlags(const System::IniFile::SectionRef& section)
{
    // The fallback values mirror writeFlags, which writes a flag only when it differs: camera on,
    // clipping off.
    camera = section.findValue("camera").toInt(1) != 0;
    clipping = section.findValue("clipping").toInt(0) != 0;
}

void Object::writeFlags(System::IniFile::Save& writer) const
{
    if (!camera)
        writer.writeValue("camera", std::string_view("0"));
    if (clipping)
        writer.writeValue("clipping", std::string_view("1"));
}

void Object::writeFrameList(System::IniFile::Save& writer) const
{
    // Offsets are written as absolute frames: start 10, offsets 20 and 50 and end 99 give
    // "10,30,60,99". Even an object without key points writes two numbers, the fewest
    // readFrameList accepts.
    std::string text = std::to_string(start);
    for (int32_t offset : sections) {
        text += ',';
        text += std::to_string(start + offset);
    }
    text += ',';
    text += std::to_string(end);
    writer.writeValue("frame", std::string_view(text));
}

void Object::writeEffectSections(System::IniFile::Save& writer, std::string_view prefix) const
{
    auto& access = Undo::effectAccess();
    for (size_t k = 0; k < effects.size(); ++k) {
        writer.writeSection(indexedName(prefix, k));
        access.writeIniSection(*effects[k], writer);
    }
}

void Object::save(System::IniFile::Save& writer, int32_t sceneId, std::string_view sectionName,
    const Object& object, GroupIndexMap& groups, const Object* focus)
{
    writer.writeSection(sectionName);
    writer.writeValue("layer", std::string_view(std::to_string(object.layer)));
    // Scene 0 is implied by a missing key.
    if (sceneId != 0)
        writer.writeValue("scene", std::string_view(std::to_string(sceneId)));
    if (focus == &object)
        writer.writeValue("focus", std::string_view("1"));
    object.writeFrameList(writer);
    object.writeFlags(writer);
    // The number comes from the caller's map, so objects of one group get the same number as long
    // as they are saved with the same map.
    if (object.group)
        writer.writeValue("group", std::string_view(std::to_string(groups.indexOf(object.group.get()))));
    // This must stay last: it opens new sections, and a key written afterwards would land in an
    // effect's section instead of the object's.
    object.writeEffectSections(writer, sectionName);
}

void Object::loadEffectIniFile(System::IniFile& document, std::string_view section)
{
    auto& access = Undo::effectAccess();
    size_t k = 0;
    // Reading stops at the first number without a section, so a gap hides whatever follows it:
    // with "0.0" and "0.2" only the first is read.
    for (;; ++k) {
        const auto effectSection = document.getSection(indexedName(section, k));
        if (!effectSection.exists())
            break;
        const std::u16string name = effectSection.getValue("effect.name").toString();
        auto& effect = EffectManager::setEffectByDefine(*this, access.findEffect(name));
        access.loadIniSectionParameter(*effect, effectSection);
        // The count comes from the object's key points, which is why the loaders add those before
        // they call this method.
        EffectManager::setSectionCount(*effect, sectionCount());
    }
    // An object needs at least one effect; on this error loadObjectIniFile takes the object off
    // its layer again.
    if (k == 0)
        throw System::Exception::make("Edit::Object::loadEffectIniFile", "no effect defined.");
}

void Object::loadEffectAliasFile(System::IniFile& document, const Effect::EffectBase* follow)
{
    auto& access = Undo::effectAccess();
    size_t k = 0;
    for (;; ++k) {
        const auto effectSection = document.getSection(indexedName("Effect", k));
        if (!effectSection.exists())
            break;
        const std::u16string name = effectSection.getValue("effect.name").toString();
        // The pointer is held by value, so it does not depend on the object's effect list staying
        // unchanged during the steps below.
        auto effect = EffectManager::setEffectByDefine(*this, access.findEffect(name));
        access.loadIniSectionParameter(*effect, effectSection);
        EffectManager::setSectionCount(*effect, sectionCount());
        if (follow) {
            // With follow at F and alias filters A and B, the chain becomes F, A, B; if follow did
            // not advance, B would be put directly after F.
            EffectManager::moveFilterAfter(*this, effect.get(), follow);
            // The next filter of the alias follows this one.
            if (access.type(*effect) == Undo::kFilter)
                follow = effect.get();
        }
    }
    if (k == 0)
        throw System::Exception::make("Edit::Object::loadEffectAliasFile", "no effect defined.");
}

void Object::addKeyPointsFromList(const std::vector<int32_t>& frames, int32_t base, const char* place)
{
    // The first and last numbers are the object's range and not key points, so a list of two adds
    // none.
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        // Base is the list's frame that corresponds to the object's start. The sum is made in 64
        // bits and tested against the range before it is narrowed.
        const int64_t frame = int64_t(start) + (int64_t(frames[i]) - base);
        // A repeated frame fails here, because it falls on a key point already added. Frames out
        // of order can still pass, as addSection puts each one in its sorted place.
        if (frame < start || frame > end || !canAddSectionAt(int32_t(frame)))
            throw System::Exception::make(place, "invalid frame number list.");
        // No values need capturing: the loaders call this before the object has effects.
        addSection(int32_t(frame), nullptr);
    }
}

namespace LayerObjectManager {

std::vector<int32_t> readFrameList(const System::IniFile::SectionRef& section, const char* place)
{
    const System::IniFile::VALUE& value = section.getValue("frame");
    // Every object of a project is read through here: the numbers are taken straight from
    // the text, and only a list that fails is split into values that name the error.
    std::vector<int32_t> frames;
    // After the first bad number the parsing is skipped and zeros are collected; that list is
    // never returned, since the test below fails.
    bool clean = true;
    for (std::string_view rest = value.text;;) {
        const size_t comma = rest.find(',');
        int32_t frame = 0;
        // For the last piece comma is npos, so substr takes all that is left.
        clean = clean && System::NumberText::parseInt(rest.substr(0, comma), frame);
        frames.push_back(frame);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // The last frame may equal the first, which makes a one-frame object since the end is
    // inclusive. The middle numbers are not checked here; addKeyPointsFromList does that.
    if (clean && frames.size() >= 2 && frames.back() >= frames.front())
        return frames;
    // The zeros or partial results of the quick pass must go before the values are read again.
    frames.clear();
    const auto pieces = value.split(",");
    if (pieces.size() < 2)
        throw System::Exception::make(place, "not enough frame number list.");
    frames.reserve(pieces.size());
    for (const auto& piece : pieces)
        frames.push_back(piece.toInt());
    if (frames.back() < frames.front())
        throw System::Exception::make(place, "invalid frame number list.");
    return frames;
}

std::optional<std::pair<int32_t, int32_t>> TakenFrames::find(const Scene& scene, int32_t layer, int32_t start,
    int32_t end) const
{
    // The objects taken are apart, so the last one starting at or before `end` reaches
    // furthest of those that could touch [start, end].
    auto it = ends.upper_bound({scene.id, layer, end});
    // The keys sort by scene, layer and start, so this means that nothing on the layer starts at
    // or before the end.
    if (it == ends.begin())
        return std::nullopt;
    --it;
    const auto& [id, itsLayer, itsStart] = it->first;
    // The entry stepped back to may belong to another layer or scene, or end too early. With 0-29
    // and 50-79 taken, 30-60 meets 50-79, while 30-49 steps back to 0-29 and is free.
    if (id != scene.id || itsLayer != layer || it->second < start)
        return std::nullopt;
    return std::pair{itsStart, it->second};
}

void TakenFrames::check(const Scene& scene, int32_t layer, int32_t start, int32_t end, std::string_view name,
    const char* place) const
{
    // Both ranges include their ends, so objects that share a single frame already count as
    // overlapping.
    if (const auto other = find(scene, layer, start, end)) {
        // Logged with the other reasons an object is dropped, where a default log keeps it.
        throw System::Exception::makeFormat(place, "object overlap.",
            "object [%.*s] at frames %d-%d on layer %d of scene %d overlaps the object at frames %d-%d read before "
            "it; it is left out",
            int(name.size()), name.data(), start, end, layer, scene.id, other->first, other->second);
    }
}

void TakenFrames::take(const Scene& scene, const Object& object)
{
    // The key uses the object's start, and a second object with the same start would replace the
    // entry; call check first.
    ends[{scene.id, object.layer, object.start}] = object.end;
}

void TakenFrames::release(const Scene& scene, const Object& object)
{
    // The key is rebuilt from the object's current layer and start, so release it before either
    // changes, or the old entry stays behind.
    ends.erase({scene.id, object.layer, object.start});
}

ObjectRef loadObjectIniFile(Scene& scene, System::IniFile& document, std::string_view section, GroupIndexMap& groups,
    TakenFrames& taken)
{
    static constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectIniFile";
    const auto objectSection = document.getSection(section);
    const int32_t layer = objectSection.getValue("layer").toInt();
    const auto frames = readFrameList(objectSection, kPlace);
    if (layer < 0)
        throw System::Exception::make(kPlace, "invalid layer index.");
    // Checked before the object is created, so an overlap leaves nothing to undo in the scene.
    taken.check(scene, layer, frames.front(), frames.back(), section, kPlace);
    ObjectRef object = scene.createObject(layer, frames.front(), frames.back());
    try {
        object->readFlags(objectSection);
        // The key points come before the effects, which are given the section count as they load.
        object->addKeyPointsFromList(frames, frames.front(), kPlace);
        // A missing group key reads as 0, which means no group; groupOf makes the group when its
        // number first appears.
        if (const int group = objectSection.findValue("group").toInt(0); group != 0)
            Group::joinGroup(*object, groups.groupOf(group));
        object->loadEffectIniFile(document, section);
    } catch (...) {
        // The object is already on its layer, so a failure must take it off, mark it as unplaced
        // and leave the group before the error goes on to the caller.
        scene.getLayerEntry(layer).removeObject(object.get());
        object->layer = -1;
        Group::removeObject(*object);
        throw;
    }
    // The frames are recorded only after everything has loaded, so an object that failed does not
    // block a later one from the same place.
    taken.take(scene, *object);
    return object;
}

} // namespace LayerObjectManager
} // namespace Edit
