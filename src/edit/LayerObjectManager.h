#pragma once
// Readers that turn the object and effect sections of a document into objects: project
// objects, alias objects and legacy objects. A reader creates the object on its layer
// first and removes it again when anything later in its sections fails.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "edit/Scene.h"

namespace Edit {

class GroupIndexMap;
class ObjectList;

namespace LayerObjectManager {

// The frames the objects placed so far take on each layer of each scene, for readers and
// pastes that place many objects at once. Objects of a layer never overlap, and every
// lookup by frame relies on it; the layers are put in order only after the whole set is
// placed, so the placing code asks here. Every way objects arrive (project files, legacy
// files, pastes and several-object aliases) leaves out the later of two that overlap, with
// one message.
class TakenFrames {
public:
    // The object of the layer holding a frame of [start, end], as (start, end); none when free.
    std::optional<std::pair<int32_t, int32_t>> find(const Scene& scene, int32_t layer, int32_t start,
        int32_t end) const;
    // Throws "object overlap." (logged under place, naming the object, its frames, the layer,
    // the scene and the object in its way) when [start, end] meets frames taken on the layer.
    void check(const Scene& scene, int32_t layer, int32_t start, int32_t end, std::string_view name,
        const char* place) const;
    void take(const Scene& scene, const Object& object);
    // The object's frames are free again (it was removed or joined the object before it).
    void release(const Scene& scene, const Object& object);
private:
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> ends; // (scene id, layer, start) -> end
};

// One object section of a project file. An object overlapping one read before it on its
// layer is not placed: it throws "object overlap.", naming the scene, layer and frames.
ObjectRef loadObjectIniFile(Scene& scene, System::IniFile& document, std::string_view section, GroupIndexMap& groups,
    TakenFrames& taken);

// One-object alias ("Object" section) onto layer `layer` at `start`; `fit` moves it past
// objects in its way (and shortens it when it has no key points).
ObjectRef loadObjectAliasFile(Scene& scene, System::IniFile& document, int32_t layer, int32_t start,
    int32_t defaultEnd, bool fit);
// One object of a several-object alias, appended to the list as a detached copy.
void pushObjectAliasFileToObjectList(System::IniFile& document, std::string_view section, GroupIndexMap& groups,
    ObjectList& list);
// A new object made of an effect alias's effects, fitted into the free frames.
ObjectRef loadObjectAliasFileEffect(Scene& scene, System::IniFile& document, int32_t layer, int32_t start, int32_t end);

// One object of a legacy object file (layers and frames counted from 1). An object
// overlapping one read before it on its layer is not placed, as in project files.
ObjectRef loadObjectPloFile(Scene& scene, System::IniFile& document, std::string_view section, GroupIndexMap& groups,
    TakenFrames& taken);

// Splits a frame list "0,30,60,99"; throws "not enough frame number list." for fewer than
// two numbers and "invalid frame number list." when the last is before the first.
std::vector<int32_t> readFrameList(const System::IniFile::SectionRef& section, const char* place);

} // namespace LayerObjectManager
} // namespace Edit
