#pragma once
// Everything the project model, its files and undo ask of the effect framework, in one
// table. The model keeps effects as shared Effect::EffectBase pointers and never looks
// inside them; the framework's binding fills this table at start-up (and tests fill it
// with effects of their own), so the model builds and runs whatever the effect classes
// look like.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/IniFile.h"

namespace Effect {
class EffectBase;
class EffectDefine;
} // namespace Effect

namespace Edit {
class Object;
}

namespace Undo {

using EffectRef = std::shared_ptr<Effect::EffectBase>;

// Values of an object's number items captured at a frame or at a key point; handed back
// to the framework when a key point is added or objects are split and chained.
struct ValueCapture {
    virtual ~ValueCapture() = default;
};
using ValueCaptureRef = std::shared_ptr<ValueCapture>;

// An owned copy of one effect item's present value.
struct ItemSnapshot {
    virtual ~ItemSnapshot() = default;
};
using ItemSnapshotRef = std::unique_ptr<ItemSnapshot>;

struct EffectFlags {
    bool disabled = false;
    bool hidden = false;
    bool locked = false;
    bool operator==(const EffectFlags&) const = default;
};

enum EffectType : int { kInput = 1, kOutput = 2, kFilter = 3, kControl = 4 };
enum EffectMedia : int { kVideo = 1, kAudio = 2, kBoth = 3, kCameraLight = 4, kSceneChange = 5 };

struct EffectAccess {
    using Define = const Effect::EffectDefine*;

    // Registry. findEffect throws "not found effect." for a name it does not hold.
    std::function<Define(std::u16string_view name)> findEffect;
    std::function<Define(std::u16string_view name)> findEffectByLegacyName;
    std::function<int(Define)> defineType;
    std::function<int(Define)> defineMedia;
    // The registry's name constant: the same pointer for the same registered name.
    std::function<const char16_t*(Define)> defineName;
    std::function<bool(Define, const Effect::EffectBase&)> isDefineOf;
    // A clone of the define's default instance sharing its common resources.
    std::function<EffectRef(Define)> newInstance;
    std::function<EffectRef(Define)> defaultInstance;
    // The output effect that fits an input define; throws "invalid input effect type.".
    std::function<Define(Define)> getOutputEffect;
    // The define of the input effect that an object made from this output starts with.
    std::function<Define(const Effect::EffectBase&)> getObjectInputEffect;

    // One effect.
    std::function<int(const Effect::EffectBase&)> type;
    std::function<int(const Effect::EffectBase&)> media;
    std::function<int(const Effect::EffectBase&)> objectKind;
    std::function<const char16_t*(const Effect::EffectBase&)> name;
    std::function<EffectFlags(const Effect::EffectBase&)> getFlags;
    std::function<void(Effect::EffectBase&, const EffectFlags&)> setFlags;
    std::function<void(const Effect::EffectBase&, System::IniFile::Save&)> writeIniSection;
    std::function<void(Effect::EffectBase&, const System::IniFile::SectionRef&)> loadIniSectionParameter;
    std::function<void(Effect::EffectBase&, const System::IniFile::SectionRef&)> loadPloSectionParameter;
    // Copies every item value; throws "different number of items.".
    std::function<void(Effect::EffectBase& to, const Effect::EffectBase& from)> setItemData;
    // The layer-range item's value; false when the effect has none.
    std::function<bool(const Effect::EffectBase&, int32_t& value)> getLayerRange;
    std::function<void(Effect::EffectBase&, int32_t value)> setLayerRange;

    // Number items and key points.
    std::function<void(Effect::EffectBase&, int32_t valueCount)> resizeNumberItems;
    // The effect's position in its chain lets a capture made on another object find its values.
    std::function<void(Effect::EffectBase&, int32_t effectIndex, int32_t section, const ValueCapture*)> setInsertedAnchorValue;
    std::function<void(Effect::EffectBase&, int32_t keyPoint)> removeAnchorValue;
    std::function<void(Effect::EffectBase&, int32_t effectIndex, int32_t keyPoint, const ValueCapture&)> setAnchorValueFromMap;
    std::function<ValueCaptureRef(const Edit::Object&, int32_t frame, bool linear)> captureAtFrame;
    std::function<ValueCaptureRef(const Edit::Object&, int32_t boundary, const Edit::Object* other)> captureAtSection;

    // Item snapshots for undo.
    std::function<int32_t(const Effect::EffectBase&)> itemCount;
    std::function<const void*(const Effect::EffectBase&, int32_t index)> itemId;
    std::function<ItemSnapshotRef(const Effect::EffectBase&, int32_t index)> snapshotItem;
    std::function<bool(const ItemSnapshot&, const ItemSnapshot&)> snapshotEquals;
    std::function<void(Effect::EffectBase&, int32_t index, const ItemSnapshot&)> restoreItem;
    // Cuts two text snapshots down to their differing middle; nothing for other kinds.
    std::function<void(ItemSnapshot& before, ItemSnapshot& after)> reduceToDifference;

    // The file paths of the items that have one, by item index.
    std::function<std::vector<std::pair<int32_t, std::u16string>>(const Effect::EffectBase&)> getFilePaths;
    std::function<void(Effect::EffectBase&, int32_t item, const std::u16string& path)> setFilePath;

    // Effect::EffectRequest to an object's effect: 2 set file (argument a wide path), 3 made
    // from an object (argument the source), 6 set track (argument the track).
    std::function<bool(Effect::EffectBase&, int32_t code, Edit::Object* object, intptr_t argument)> sendRequest;
    std::function<int32_t(const Effect::EffectBase&, int32_t which)> getSeparateAudioInfo;

    std::function<std::u16string(std::u16string_view path)> getInputEffectName;
    std::function<std::u16string(const Effect::EffectBase&)> displayName;
};

// The table in use. Until the framework binds it every entry is empty, and calling one
// throws std::bad_function_call, which the callers' boundaries report like any failure.
EffectAccess& effectAccess();
void setEffectAccess(EffectAccess access);

} // namespace Undo
