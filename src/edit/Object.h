#pragma once
// One object on the timeline: a frame range (end inclusive) with inner key points, a
// layer index (-1 once removed from its scene), flags, a group and a chain of effects.
// Shared by reference-counted pointers: a removed object stays valid while anything
// holds it.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "system/IniFile.h"
#include "undo/EffectAccess.h"

namespace Edit {

class Group;
class GroupIndexMap;
class Scene;

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool hasLayerRange = false;
    std::vector<Undo::EffectRef> effects;
    std::shared_ptr<Group> group;
    int32_t start = 0;
    int32_t end = 0;
    std::vector<int32_t> sections; // offsets from start, strictly ascending, inside (0, end - start)
    int32_t layer = -1;
    bool clipping = false;
    bool camera = true;
    bool selected = false;

    int32_t sectionCount() const { return int32_t(sections.size()) + 1; }
    // Key point k of 0 .. sections.size() + 1 as an absolute frame.
    int32_t keyPoint(size_t k) const;

    // Key points and time structure.
    int32_t getSectionIndex(int32_t frame) const;
    bool canAddSectionAt(int32_t frame) const;
    bool hasSplittableSection(int32_t frame) const;
    void addSection(int32_t frame, const Undo::ValueCapture* capture);
    void removeSection(int32_t number);
    bool splitAt(int32_t frame, Object& left, Object& right, Scene& scene) const;
    bool appendChained(Object& previous);

    // Flags, frames, key points, layer and fresh copies of the effects; the copy shares the
    // group pointer without becoming a member.
    void copyTo(Object& other) const;

    // Files.
    void readFlags(const System::IniFile::SectionRef& section);
    void writeFlags(System::IniFile::Save& writer) const;
    void writeFrameList(System::IniFile::Save& writer) const;
    void writeEffectSections(System::IniFile::Save& writer, std::string_view prefix) const;
    static void save(System::IniFile::Save& writer, int32_t sceneId, std::string_view sectionName,
        const Object& object, GroupIndexMap& groups, const Object* focus);
    // Reads the effect sections "<section>.0", "<section>.1", ...
    void loadEffectIniFile(System::IniFile& document, std::string_view section);
    // Adds the effects of an effect alias ("Effect.0", ...), filters after `follow` when given.
    void loadEffectAliasFile(System::IniFile& document, const Effect::EffectBase* follow);
    // Reads the effect sections "<section>.0", ... of a legacy object file.
    void loadEffectPloFile(System::IniFile& document, std::string_view section);
    // Adds the middle frames of a frame list as key points; throws for a frame that is not
    // strictly inside a section.
    void addKeyPointsFromList(const std::vector<int32_t>& frames, int32_t base, const char* place);
};

using ObjectRef = std::shared_ptr<Object>;

} // namespace Edit
