#pragma once
// The editing commands on the current scene: each takes its objects first and returns at
// once when there are none; otherwise it logs one line, runs one edit transaction and
// records each target's undo item before it changes it, so each command is one undo step.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "edit/UpdateSection.h"

namespace Effect {
class EffectItemNumber;
class EffectItemNumberGroup;
} // namespace Effect

namespace Edit {

class EditService;
class Scene;

class EditCommand {
public:
    using CreateCallback = std::function<void(const ObjectRef& object, UpdateSection& section)>;

    // Objects.
    static ObjectRef createObject(const std::u16string& effectName, int32_t layer, int32_t frame,
        CreateCallback callback = {});
    static void deleteObject();
    static void splitObject(int32_t frame);
    static void cutObject(bool close);
    static void cutObjectRange(bool close);
    static void trimObject();
    static void copyObject();
    static void pasteObject(int32_t layer, int32_t frame);
    static void pasteObject();
    static void duplicateObject();
    static bool canSeparateAudioObject();
    static void separateAudioObject();
    static void setEffect(const ObjectRef& object, Undo::EffectAccess::Define define,
        const Undo::EffectRef& effect, bool replace);
    static void removeEffect(const ObjectRef& object, const Undo::EffectRef& effect);
    // Puts a new instance of the named effect into the chain with the definition's
    // defaults and the object's section count; filters follow `follow` when given.
    static Undo::EffectRef addEffect(Object& object, std::u16string_view name, const Effect::EffectBase* follow);

    // Key points and lengths.
    static void createSection(const ObjectRef& object, int32_t frame);
    static void createSection(int32_t frame);
    static void deleteSection(const ObjectRef& object, int32_t number);
    static void deleteSection(int32_t frame);
    static void changeSectionSpaceEvenly(const ObjectRef& object);
    static void changeSectionLength(const ObjectRef& object, int32_t section);
    static void changeObjectLength();
    static void removeObjectLeftGap();
    static void insertNullFrame(int32_t frame);
    static void moveToNextSectionPoint();
    static void moveToPrevSectionPoint();
    static void jumpToTime();
    // The preview menu's tests at the current frame.
    static bool canCreateSection();
    static bool canDeleteSection();

    // Groups, flags, movement settings, layers and view switches.
    static void setGroup();
    static void clearGroup();
    static void setEnableObject(const std::vector<ObjectRef>& range, bool enable);
    static void setEnableObject(const ObjectRef& object, bool enable);
    static void setLockObject(const std::vector<ObjectRef>& range, bool lock);
    static void setLockObject(const ObjectRef& object, bool lock);
    static void setEnableEffect(const ObjectRef& object, const Undo::EffectRef& effect, bool enable);
    static void setLockEffect(const ObjectRef& object, const Undo::EffectRef& effect, bool lock);
    static void setEnableCameraObject(const ObjectRef& object, bool enable);
    static void setEnableClippingObject(const ObjectRef& object, bool enable);
    static void setMovementSettings(const ObjectRef& object, Effect::EffectItemNumber& item,
        const std::vector<double>& settings);
    static void editMovementSettings(const ObjectRef& object, Effect::EffectItemNumber& item);
    static void toggleMovementGroup(const ObjectRef& object, Effect::EffectItemNumberGroup& group,
        Effect::EffectItemNumber& member);
    static void toggleLayerLock();
    static void toggleLayerHide();
    static void setGridXY(bool enable);
    static void setCameraGrid(bool enable);
    static void setCameraFreeView(bool enable);
    static void setVisibleClippingObjectView(bool enable);
    static void setVisibleLevelMeter(bool current);
    static void adjustLayerRange();
    // The Edit and group menu entries' enabled states.
    static bool canEditRange();
    static bool canPaste();
    static bool canSetGroup();
    static bool canClearGroup();
    // The split entry: some object of the command range holds the current frame after its first.
    static bool canSplitObject();

    // Aliases.
    static void loadObjectAlias(const std::u16string& path, int32_t layer, int32_t frame);
    static void loadEffectAlias(const ObjectRef& object, const std::u16string& path, const Undo::EffectRef& effect,
        bool replace);
    static void saveObjectAlias();
    static void saveSingleObjectAlias(const ObjectRef& object);
    static void saveEffectAlias(const Undo::EffectRef& effect);
    // Whether a typed alias name can be a file name in the alias folder.
    static bool isValidAliasName(std::u16string_view name);

    // Pieces the cut commands share.
    static void closeObjectGaps(UpdateSection& section, const std::vector<ObjectRef>& removed);
    static void shiftObjectsOverGaps(UpdateSection& section, std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>>& spans);
    // Takes an object off the scene, recording it first.
    static void removeFromScene(UpdateSection& section, const ObjectRef& object);
    // Splits at a frame into two new placed parts; both empty when the split is refused.
    static std::pair<ObjectRef, ObjectRef> splitParts(UpdateSection& section, const ObjectRef& object, int32_t frame);
};

} // namespace Edit
