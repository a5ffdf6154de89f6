/*
 * Runs a plugin's callback inside one edit transaction and gives it a table of functions that read
 * and change the scene. run finds the module behind the callback, begins the transaction, resets
 * the shared SectionState and calls the plugin; the table functions take the scene, undo service
 * and module name from that state, so they find no scene once run has ended. Handles are plain
 * object addresses, looked up again in the scene when a plugin passes one in. Where undo is
 * recorded for an existing object, that happens before the change, while a new object is recorded
 * once it is loaded.
 */
#include "plugin/CommonEditSection.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "edit/EditService.h"
#include "edit/LayerObjectManager.h"
#include "effect/EffectBase.h"
#include "platform/os/SharedLibrary.h"
#include "plugin/PluginLibrary.h"
#include "plugin/PluginLogger.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace Plugin {
namespace {

// The running section. The section functions run on the main thread only, inside the
// callback, so plain data serves; `running` is read by other threads that ask for a
// section.
struct SectionState {
    std::atomic<bool> running{false};
    Edit::UpdateSection* transaction = nullptr;
    Undo::UndoService* undo = nullptr;
    // Addresses of objects and effects already recorded for undo in this section, used for
    // comparison only.
    std::vector<const void*> touched;
    // Objects this section made: their creation is their whole undo record (undoing it takes
    // them off, redoing it puts them back as the section left them), so their later changes
    // record nothing, and removing one again leaves nothing to undo.
    std::vector<const Edit::Object*> created;
    std::u16string moduleName = u"unknown";
    // Backs the text pointers handed to the plugin; see shareResult.
    std::string result;
    EDIT_SCENE_INFO info{};
};

SectionState& state()
{
    static SectionState s;
    return s;
}

// Null outside a section, because run clears the transaction on its way out. The table functions
// rely on this to refuse late calls.
Edit::Scene* scene()
{
    auto* t = state().transaction;
    return t ? t->scene.get() : nullptr;
}

// The live object behind a handle: found on its own layer of the running scene, else
// null. A handle of a removed object, of another scene or of no object at all is refused.
Edit::ObjectRef liveObject(OBJECT_REF handle)
{
    Edit::Scene* s = scene();
    if (!handle || !s)
        return nullptr;
    // The address is compared but not followed until it matches a listed object, so a stale handle
    // doesn't lead to a read of freed memory.
    const auto* wanted = reinterpret_cast<const Edit::Object*>(handle);
    for (const auto& entry : s->layers) {
        if (!entry)
            continue;
        for (const auto& object : entry->objects)
            if (object.get() == wanted)
                return object->layer == -1 ? nullptr : object;
    }
    return nullptr;
}

// The handle carries no ownership: it doesn't keep the object alive, which is why liveObject has
// to find it again.
OBJECT_REF toHandle(const Edit::ObjectRef& object)
{
    return reinterpret_cast<OBJECT_REF>(object.get());
}

// Found at its own start frame on its own layer: the object is where the scene says it is.
bool isPlaced(const Edit::ObjectRef& object)
{
    Edit::Scene* s = scene();
    if (!object || !s || object->layer < 0 || object->layer >= int32_t(s->layers.size()))
        return false;
    return s->getLayerEntry(object->layer).findObjectAtFrame(object->start) == object;
}

void openStep()
{
    SectionState& st = state();
    st.transaction->openUndoStep();
}

bool createdHere(const Edit::ObjectRef& object)
{
    const auto& created = state().created;
    return std::find(created.begin(), created.end(), object.get()) != created.end();
}

// True the first time an address is seen in this section. A plugin that writes the same item 100
// times thus adds one undo record, taken before the first write, and undo goes back to the state
// before the section.
bool firstTouch(const void* target)
{
    auto& touched = state().touched;
    if (std::find(touched.begin(), touched.end(), target) != touched.end())
        return false;
    touched.push_back(target);
    return true;
}

void touchObject(const Edit::ObjectRef& object)
{
    openStep();
    // firstTouch stands first in the condition, so the address is entered even when there is no
    // undo service or the object was made here.
    if (firstTouch(object.get()) && state().undo && !createdHere(object))
        state().undo->addObjectUpdate(object);
}

// Keyed by the effect, not by its object: two changed effects of one object get a record each, and
// moving that object adds an object record of its own.
void touchEffect(const Edit::ObjectRef& object, const Undo::EffectRef& effect)
{
    openStep();
    if (firstTouch(effect.get()) && state().undo && !createdHere(object))
        state().undo->addEffectUpdate(effect);
}

// The pointer stays good until the next call that returns text, since exportObjectAlias and
// readItemValue share this one string. A plugin that needs two values at once has to copy the
// first.
const char* shareResult(std::string text)
{
    state().result = std::move(text);
    return state().result.c_str();
}

// "name" or "name:index": the index-th effect of that name that holds the item.
struct EffectItemRef {
    Undo::EffectRef effect;
    Effect::EffectItem* item = nullptr;
};

// The suffix counts from 0 and counts matches that hold the item, not effects. For "Blur:1" the
// name becomes "Blur" and index 1: the first match lowers index to 0, the second is returned. A
// "Blur" without the item is passed over uncounted. A plain "Blur" means the first match.
EffectItemRef findItem(const Edit::ObjectRef& object, const char16_t* effectText, const char16_t* itemText)
{
    if (!object || !effectText || !itemText)
        return {};
    std::u16string name = effectText;
    int index = 0;
    if (const size_t colon = name.rfind(u':'); colon != std::u16string::npos) {
        const std::string digits = System::WideToUtf8(name.substr(colon + 1));
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A suffix counts as an index only when all of it is a number from 0 up that fits an int.
        // Otherwise the name stays whole, so "A:x" or "A:-1" looks for an effect of exactly that
        // name.
        if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() && value >= 0) {
            index = value;
            name.resize(colon);
        }
    }
    const std::u16string_view itemName = itemText;
    for (const auto& effect : object->effects) {
        if (!effect || !effect->name || name != effect->name)
            continue;
        for (Effect::EffectItem* item : effect->items) {
            if (!item || item->name != itemName)
                continue;
            if (index-- == 0)
                return {effect, item};
        }
    }
    return {};
}

// --- the table functions ---

OBJECT_REF createObjectFromAlias(const char* alias, int layer, int frame, int length) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonEditSection::create_object_from_alias";
    return hostFunction<OBJECT_REF>(kPlace, nullptr, [&]() -> OBJECT_REF {
        Edit::Scene* s = scene();
        // Failures in here are caught below and become a warning and a null handle, so a bad alias
        // doesn't end the plugin's callback.
        try {
            if (!alias || !s)
                throw std::runtime_error("no alias text");
            if (layer < 0 || frame < 0)
                throw std::runtime_error("negative layer or frame");
            auto& t = *state().transaction;
            t.objectChanged = true;
            t.refreshTimeSetting = true;
            System::IniFile document;
            document.loadMemory(alias);
            // displayZoom is raised to at least 1 because it is the divisor for the default
            // length.
            const int32_t zoom = std::max<int32_t>(1, s->displayZoom);
            // The end frame is inclusive: frame 10 with length 5 ends at 14. A length of 0 or less
            // takes a length from the zoom instead, so frame 0 at zoom 10000 ends at 80. The sum
            // is made in 64 bits so that the range check sees the true value.
            const int64_t end = length > 0 ? int64_t(frame) + length - 1 : int64_t(frame) + 800000 / zoom;
            if (end > INT32_MAX)
                throw std::runtime_error("end frame out of range");
            Edit::ObjectRef object =
                Edit::LayerObjectManager::loadObjectAliasFile(*s, document, layer, frame, int32_t(end), false);
            if (!object)
                throw std::runtime_error("no object in the alias");
            openStep();
            if (state().undo)
                state().undo->addObjectCreate(object);
            // From here on touchObject, touchEffect and removeObject skip their undo records for
            // this object.
            state().created.push_back(object.get());
            s->rebuild();
            return toHandle(object);
        } catch (const std::exception& e) {
            System::Log::warn(kPlace, "load object alias failed (%s)", e.what());
            return nullptr;
        }
    });
}

OBJECT_REF lookupObject(int layer, int frame) noexcept
{
    return hostFunction<OBJECT_REF>("Plugin::CommonEditSection::lookup_object", nullptr, [&]() -> OBJECT_REF {
        Edit::Scene* s = scene();
        // A layer slot can be null, so a valid layer number alone isn't enough to follow the
        // pointer.
        if (!s || layer < 0 || layer >= int32_t(s->layers.size()) || !s->layers[size_t(layer)])
            return nullptr;
        const auto& entry = *s->layers[size_t(layer)];
        const size_t i = entry.lowerBound(frame);
        // The entry that lowerBound finds is returned without a check that it covers frame; a
        // caller who needs that compares the range from getObjectLayerFrame.
        return i < entry.objects.size() ? toHandle(entry.objects[i]) : nullptr;
    });
}

OBJECT_FRAME_INFO getObjectFrameInfo(OBJECT_REF handle) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonEditSection::deprecated_get_object_frame_info";
    return hostFunction<OBJECT_FRAME_INFO>(kPlace, {-1, -1}, [&]() -> OBJECT_FRAME_INFO {
        const auto object = liveObject(handle);
        if (!object) {
            System::Log::warn(kPlace, "invalid object handle");
            return {-1, -1};
        }
        return {object->start, object->end};
    });
}

OBJECT_PLACEMENT getObjectLayerFrame(OBJECT_REF handle) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonEditSection::get_object_layer_frame";
    return hostFunction<OBJECT_PLACEMENT>(kPlace, {-1, -1, 0}, [&]() -> OBJECT_PLACEMENT {
        const auto object = liveObject(handle);
        if (!object) {
            System::Log::warn(kPlace, "invalid object handle");
            return {-1, -1, 0};
        }
        return {object->layer, object->start, object->end};
    });
}

const char* exportObjectAlias(OBJECT_REF handle) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonEditSection::export_object_alias";
    return hostFunction<const char*>(kPlace, nullptr, [&]() -> const char* {
        const auto object = liveObject(handle);
        if (!object)
            return nullptr;
        // Built in memory: no file that another process could read or replace.
        System::IniFile::Save writer;
        writer.writeSection("Object");
        object->writeFrameList(writer);
        object->writeFlags(writer);
        object->writeEffectSections(writer, "Object");
        return shareResult(writer.text());
    });
}

const char* readItemValue(OBJECT_REF handle, const char16_t* effect, const char16_t* item) noexcept
{
    return hostFunction<const char*>("Plugin::CommonEditSection::read_item_value", nullptr, [&]() -> const char* {
        // A dead handle needs no test of its own here: liveObject gives null, and findItem answers
        // null with an empty result.
        const EffectItemRef found = findItem(liveObject(handle), effect, item);
        if (!found.item)
            return nullptr;
        return shareResult(found.item->toString());
    });
}

bool writeItemValue(OBJECT_REF handle, const char16_t* effect, const char16_t* item, const char* value) noexcept
{
    return hostFunction("Plugin::CommonEditSection::write_item_value", false, [&] {
        const auto object = liveObject(handle);
        const EffectItemRef found = findItem(object, effect, item);
        if (!found.item || !value)
            return false;
        auto& t = *state().transaction;
        t.objectChanged = true;
        t.changedObject = object;
        t.refreshSettingState = true;
        t.refreshTimeSetting = true;
        t.refreshColorSetting = true;
        // Has to come before fromString, after which the effect no longer holds the old value to
        // record.
        touchEffect(object, found.effect);
        // A text the item refuses fails the callback, as the item's own error.
        found.item->fromString(value);
        return true;
    });
}

bool placeObject(OBJECT_REF handle, int layer, int frame) noexcept
{
    return hostFunction("Plugin::CommonEditSection::place_object", false, [&] {
        Edit::Scene* s = scene();
        const auto object = liveObject(handle);
        if (!s || layer < 0 || frame < 0 || !isPlaced(object))
            return false;
        // Keeps the length: an object at 10 to 14 moved to frame 100 ends at 104. The sum is
        // 64-bit, so a move past the last possible frame is refused instead of wrapping.
        const int64_t newEnd = int64_t(frame) + (object->end - object->start);
        if (newEnd > INT32_MAX)
            return false;
        // A layer past the end of the list, or with an empty slot, holds nothing to collide with,
        // so the search is skipped.
        if (layer < int32_t(s->layers.size()) && s->layers[size_t(layer)]) {
            const auto& entry = *s->layers[size_t(layer)];
            // Looks for another object in the inclusive range frame to newEnd. With 100 to 104
            // wanted, one starting at 104 blocks the move and one starting at 105 ends the search.
            // The object itself is ignored, so it can shift by less than its own length.
            for (size_t i = entry.lowerBound(frame); i < entry.objects.size(); ++i) {
                if (entry.objects[i]->start > newEnd)
                    break;
                if (entry.objects[i] != object)
                    return false;
            }
        }
        auto& t = *state().transaction;
        t.objectChanged = true;
        t.changedObject = object;
        t.rebuildScene = true;
        t.refreshTimeSetting = true;
        // Recorded while layer, start and end still have their old values, and after the checks
        // above, so a refused move leaves no undo record.
        touchObject(object);
        // The layer changes first, then the frames; markMoved follows on the target layer's entry
        // once both are final, and rebuild comes last.
        if (object->layer != layer)
            s->placeObject(object, layer);
        object->start = frame;
        object->end = int32_t(newEnd);
        s->getLayerEntry(layer).markMoved(*object);
        s->rebuild();
        return true;
    });
}

void removeObject(OBJECT_REF handle) noexcept
{
    hostProcedure("Plugin::CommonEditSection::remove_object", [&] {
        Edit::Scene* s = scene();
        const auto object = liveObject(handle);
        if (!s || !isPlaced(object))
            return;
        auto& t = *state().transaction;
        t.objectChanged = true;
        t.refreshTimeSetting = true;
        t.rebuildScene = true;
        openStep();
        // The delete record is made while the object is still on its layer, before unplaceObject
        // takes it off.
        if (state().undo && !createdHere(object))
            state().undo->addObjectDelete(object);
        s->unplaceObject(*object);
        s->rebuild();
    });
}

OBJECT_REF focusedObject() noexcept
{
    return hostFunction<OBJECT_REF>("Plugin::CommonEditSection::focused_object", nullptr, [&]() -> OBJECT_REF {
        Edit::Scene* s = scene();
        // The scene can still refer to an object that was taken off its layer (layer -1); that one
        // isn't reported as focused.
        return s && s->focusObject && s->focusObject->layer != -1 ? toHandle(s->focusObject) : nullptr;
    });
}

void focusObject(OBJECT_REF handle) noexcept
{
    hostProcedure("Plugin::CommonEditSection::focus_object", [&] {
        Edit::Scene* s = scene();
        const auto object = liveObject(handle);
        // Focusing the object that already has the focus does nothing, so focusChanged isn't
        // raised for it. A focus change records no undo.
        if (!s || !isPlaced(object) || s->focusObject == object)
            return;
        s->focusObject = object;
        state().transaction->focusChanged = true;
    });
}

void writeLog(const char16_t* text) noexcept
{
    hostProcedure("Plugin::CommonEditSection::write_log", [&] {
        System::Log::writeText(System::Log::PLUGIN, state().moduleName, toLogLine(text));
    });
}

OBJECT_REF selectedObject(int index) noexcept
{
    return hostFunction<OBJECT_REF>("Plugin::CommonEditSection::selected_object", nullptr, [&]() -> OBJECT_REF {
        Edit::Scene* s = scene();
        if (!s || index < 0 || size_t(index) >= s->selection.objects.size())
            return nullptr;
        return toHandle(s->selection.objects[size_t(index)]);
    });
}

int selectedObjectCount() noexcept
{
    return hostFunction("Plugin::CommonEditSection::selected_object_count", 0, [&] {
        Edit::Scene* s = scene();
        return s ? int(s->selection.objects.size()) : 0;
    });
}

EDIT_SECTION& sectionTable()
{
    // The initialisers are matched by position, so their order must be that of the members of
    // EDIT_SECTION. The table is built once and points at the info inside the static state, which
    // run refills for each section.
    static EDIT_SECTION table{
        &state().info,
        &createObjectFromAlias,
        &lookupObject,
        &getObjectFrameInfo,
        &getObjectLayerFrame,
        &exportObjectAlias,
        &readItemValue,
        &writeItemValue,
        &placeObject,
        &removeObject,
        &focusedObject,
        &focusObject,
        &writeLog,
        &selectedObject,
        &selectedObjectCount,
    };
    return table;
}

// Copied once as the section begins. Edits made by the callback, such as an object placed past
// last_frame, don't show in these numbers until the next section.
void fillSceneInfo(const Edit::Scene& s)
{
    EDIT_SCENE_INFO& info = state().info;
    info.width = s.width;
    info.height = s.height;
    info.rate = s.videoRate;
    info.scale = s.videoScale;
    info.sample_rate = s.audioRate;
    info.cursor_frame = s.cursorFrame;
    info.selected_layer = s.currentLayer;
    info.last_frame = s.lastFrame;
    info.last_layer = s.lastLayer;
}

} // namespace

EDIT_SECTION* CommonEditSection::table()
{
    return &sectionTable();
}

bool CommonEditSection::isRunning()
{
    return state().running.load(std::memory_order_acquire);
}

// Throws when there is no edit service, no callback or the library check fails, and then called
// stays false. Once called is true the callback was reached, even if an exception follows;
// EditSectionAccess::runSection uses this to tell the plugin whether its section ran.
void CommonEditSection::run(EDIT_SECTION_CALLBACK callback, bool* called)
{
    if (called)
        *called = false;
    constexpr const char* kPlace = "Plugin::CommonPluginService::callEditSection";
    auto* edit = Edit::EditService::get();
    if (!edit || !callback)
        throw System::Exception::make(kPlace, "no edit section can run");
    SectionState& st = state();
    // The callback's own address identifies the plugin. If no loaded library matches, the file
    // name of the module holding that address is used, and "unknown" if that has no path either.
    // The name labels writeLog lines and the plugin call below.
    const PluginLibraryRef library = PluginLibrary::findByAddress(reinterpret_cast<const void*>(callback));
    std::u16string moduleName = u"unknown";
    if (library)
        moduleName = library->fileName();
    else if (const std::string path = Platform::modulePathOf(reinterpret_cast<const void*>(callback)); !path.empty())
        moduleName = System::FileName::getFileName(System::Utf8ToWide(path));
    // A disabled library gets no transaction (and so no empty undo step).
    Detail::checkEnabled(library.get(), "callback", kPlace);

    Edit::UpdateSection transaction;
    edit->beginEdit(transaction);
    // Clears the state on return and on exception alike. Declared after transaction, it is
    // destroyed before it, so st.transaction doesn't point at a dead object.
    struct Running {
        SectionState& st;
        ~Running()
        {
            st.transaction = nullptr;
            st.running.store(false, std::memory_order_release);
        }
    } running{st};
    // Set after beginEdit, so an exception there can't leave the section marked as running.
    st.running.store(true, std::memory_order_release);
    st.transaction = &transaction;
    st.undo = edit->getUndoService();
    // Leftovers from the last section would do harm: a new object may get the address of a freed
    // one, and would then be taken as already recorded or as created here, losing its undo record.
    st.touched.clear();
    st.created.clear();
    st.moduleName = moduleName;
    transaction.openUndoStep();
    // Zeroed first, so without a scene the plugin reads zeros and not the values of an earlier
    // section.
    st.info = {};
    if (transaction.scene)
        fillSceneInfo(*transaction.scene);
    // Set just before the call, since the callback may leave by an exception and must still count
    // as run.
    if (called)
        *called = true;
    callPluginFunction([&] { callback(&sectionTable()); }, "callback", kPlace, moduleName, library.get());
}

} // namespace Plugin
