/*
 * Answers a script's questions about the program, the run, its tracks, other objects and the
 * movement being computed. Each query function reads a name from the first argument, compares it
 * with the names it knows in turn, pushes the results onto the script's stack and returns how many
 * it pushed; an unknown name ends in a script error. Questions about another time or layer are
 * worked out on a copy of the render section, so the running one keeps its place. getpoint needs a
 * movement run, while getvalue, data and most of getoption need an effect run, because the run's
 * getters throw otherwise. The export state comes from a callback that is bound through
 * setExportQuery.
 */
#include "script/ScriptQueries.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "effect/object/CameraControl.h"
#include "edit/Scene.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "effect/ScriptSource.h"
#include "render/RenderSection.h"
#include "script/LuaInstance.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin::ScriptQueries {

namespace {

// The function lives in a local static, built on first use, and is handed out by reference so that
// setExportQuery can assign to it. Until then it is empty.
std::function<bool()>& exportQuery()
{
    static std::function<bool()> query;
    return query;
}

// Set while the program's statics are initialised; "clock" counts from here. A steady clock does
// not jump when the system time is changed.
const auto programStart = std::chrono::steady_clock::now();

// Frames per second as a fraction, rate / scale: 30000 and 1001 give about 29.97. Seconds become
// frames by * rate / scale, and frames become seconds by * scale / rate.
struct Timing {
    double rate;
    double scale;
};

Timing timingOf(const Render::RenderSection& section)
{
    // Both numbers are used as divisors, so a missing scene or a value of zero or less falls back
    // to 30 frames per second.
    if (!section.scene || section.scene->videoRate <= 0 || section.scene->videoScale <= 0)
        return {30, 1};
    return {double(section.scene->videoRate), double(section.scene->videoScale)};
}

// Null when the run's effect is of another class, which callers must check; a run without any
// effect throws from getEffect instead.
Effect::ScriptEffect* scriptEffectOf(ScriptPluginInstance& run)
{
    return dynamic_cast<Effect::ScriptEffect*>(&run.getEffect());
}

int getinfo(ScriptCall& call)
{
    const std::string_view name = call.text(1);
    ScriptPluginInstance& run = call.instance();
    if (name == "clock") {
        call.pushNumber(std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count());
        return 1;
    }
    if (name == "script_time") {
        const auto* lua = dynamic_cast<LuaInstance*>(&run);
        // Seconds times 1000, so the script gets milliseconds, whereas "clock" gives seconds. A
        // run that is not a LuaInstance reports 0.
        call.pushNumber(lua ? lua->secondsSinceStart() * 1000 : 0.0);
        return 1;
    }
    if (name == "script_path") {
        call.pushText((run.source ? System::WideToUtf8(run.source->folder) : std::string()) + "/");
        return 1;
    }
    if (name == "saving") {
        // The first call fetches the stored function and tests that one is bound; the second pair
        // of brackets runs it. Without the test an empty function would throw, so an unbound query
        // reads as not saving.
        call.pushBoolean(exportQuery() && exportQuery()());
        return 1;
    }
    if (name == "image_max") {
        call.pushInteger(16384);
        call.pushInteger(16384);
        return 2;
    }
    if (name == "version") {
        call.pushInteger(2001900);
        return 1;
    }
    // The error call has to leave the function by itself: no return value follows it here or at
    // the end of the other queries.
    ScriptCall::error("invalid get info name");
}

int data(ScriptCall& call)
{
    // Scripts leave out the prefix: "points" looks up the item "data.points".
    const std::string name = "data." + std::string(call.text(1));
    Effect::ScriptEffect* script = scriptEffectOf(call.instance());
    auto* item = script ? dynamic_cast<Effect::EffectItemData*>(script->findScriptItem(name)) : nullptr;
    if (!item || item->kind != Effect::kItemData || item->bytes.empty())
        ScriptCall::error("invalid data name");
    // Lua gets the bare address and neither owns nor keeps alive the bytes. The pointer holds only
    // while the item exists and its byte vector is not resized, and the script is not told the
    // length.
    call.lua.lua_pushlightuserdata(call.state, item->bytes.data());
    return 1;
}

// The view of an object at the copy's frame; a neutral one for a filter or control object.
Effect::OutputView viewOf(Render::RenderSection& copy)
{
    if (copy.object && !copy.object->effects.empty() && copy.object->effects.front()->type == Effect::EffectBase::kInput)
        return objectView(copy);
    Effect::OutputView neutral;
    neutral.blendMode = 0;
    return neutral;
}

// Keeps the exact time beside the whole frame, cut towards zero: 12.7 gives time 12.7 and frame
// 12. The object is set again last, once both hold their new values.
void moveTo(Render::RenderSection& copy, double exactFrame)
{
    copy.time = exactFrame;
    copy.frame = int32_t(std::trunc(exactFrame));
    if (copy.object)
        copy.setObject(copy.object);
}

int getvalue(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    // A copy by value: changing its time, state, list or object below leaves the run's own section
    // as it was.
    Render::RenderSection copy = run.getRenderVideoTarget();
    if (call.isText(1) && call.text(1) == "scenechange") {
        call.pushNumber(run.sceneChangeProgress);
        return 1;
    }
    // A true number is turned into digits, so 0 becomes "0"; text keeps its own spelling even if
    // it also counts as a number.
    std::string target = call.isNumber(1) && !call.isText(1) ? System::formatNarrow("%d", int(call.integer(1)))
                                                            : std::string(call.text(1));
    const Effect::EffectItemNumber* track = nullptr;
    // Number 0 looks up the item "track0". If there is no such number item, the target stays "0",
    // matches none of the names below and ends in the error at the bottom.
    if (call.isNumber(1)) {
        Effect::ScriptEffect* script = scriptEffectOf(run);
        if (script)
            if (auto* item = script->findScriptItem("track" + target); item && item->kind == Effect::kItemNumber)
                track = dynamic_cast<const Effect::EffectItemNumber*>(item);
    }
    const std::u16string scriptName = scriptNameOf(run);
    // Splits "layer2.x" into layer 2 and the sub-target "x". Spaces are dropped, so "layer 2"
    // reads the same, and a control character ends the number just as the dot does.
    if (!track && target.starts_with("layer")) {
        size_t i = 5;
        std::string digits;
        while (i < target.size() && target[i] != '.' && static_cast<unsigned char>(target[i]) >= 0x20) {
            if (target[i] != ' ')
                digits += target[i];
            ++i;
        }
        char* end = nullptr;
        const long layer = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
        // The empty test must come first, since end is still null when strtol was not called.
        // "layer" and "layer2a" both fail here: they are logged and give the script no value, but
        // do not stop it.
        if (digits.empty() || *end != '\0') {
            System::Log::script(scriptName, "invalid layer parameter");
            return 0;
        }
        const bool hasSub = i < target.size() && target[i] == '.';
        const std::string sub = hasSub ? target.substr(i + 1) : std::string();
        Edit::ObjectRef found;
        // Scripts count layers from 1, the vector from 0. The object is looked up at the run's
        // current frame; the time arguments are applied later and only move the time for the
        // object found here.
        if (copy.scene && layer >= 1 && layer <= int32_t(copy.scene->layers.size()))
            found = Render::RenderSection::findActiveObject(*copy.scene, int32_t(layer - 1), copy.frame,
                Render::RenderSection::kVideo);
        // An object that does not begin with an input effect counts as absent. "layer3" then
        // answers false, while "layer3.x" returns no value at all.
        if (!found || found->effects.empty() || found->effects.front()->type != Effect::EffectBase::kInput) {
            if (hasSub)
                return 0;
            call.pushBoolean(false);
            return 1;
        }
        if (!hasSub) {
            call.pushBoolean(true);
            return 1;
        }
        // The other object is asked about as it stands on its own layer: not through the
        // running object's filter list, and without the placement this run's script set.
        copy.sectionList.reset();
        copy.state = Effect::OutputView{};
        copy.setObject(found);
        target = sub;
    } else if (copy.object && !copy.object->effects.empty()
        && copy.object->effects.front()->type != Effect::EffectBase::kInput && copy.sectionList
        && !copy.sectionList->empty()) {
        // An object that does not itself begin with an input effect is asked about through the
        // front object of its list. Unlike the layer case above, the list and the placement state
        // stay in force.
        copy.setObject(copy.sectionList->front());
    }
    const Timing timing = timingOf(copy);
    if (!call.isNoneOrNil(2) && copy.object) {
        // The second argument is in seconds from the object's start: 2 seconds at 30/1 in an
        // object starting at frame 100 gives frame 160.
        double frame = call.number(2) * timing.rate / timing.scale + copy.object->start;
        if (!call.isNoneOrNil(3)) {
            // The third argument picks the point that the seconds count from: 0 is the start, a
            // negative number the end, and k the k-th inner section point, or the end when there
            // are fewer. With start 100, end 199 and sections {40}, 1 counts from frame 140 and 2
            // from frame 199.
            const int64_t k = call.integer(3);
            const Edit::Object& object = *copy.object;
            if (k < 0)
                frame += object.end - object.start;
            else if (k > 0)
                frame += (size_t(k - 1) < object.sections.size() ? object.sections[size_t(k - 1)]
                                                                 : object.end - object.start);
        }
        moveTo(copy, frame);
    }
    // Tracks are answered only now, so that the copy already stands at the requested time. The
    // value passes through float, which limits it to single precision.
    if (track) {
        call.pushNumber(double(float(track->getCurrentValue(copy))));
        return 1;
    }
    if (target == "time") {
        // Uses the exact time, so a moment between two frames is not rounded: time 160.5 with
        // start 100 at 30/1 gives about 2.017 seconds.
        call.pushNumber((copy.time - copy.start) * timing.scale / timing.rate);
        return 1;
    }
    // Taken after the object and the time are settled, as the view is read from the copy as it
    // stands.
    const Effect::OutputView view = viewOf(copy);
    // "zoom" is the largest of the three scales as a percentage: 0.5, 1 and 0.8 give 100. The
    // narrower sides show only through "aspect".
    const struct {
        const char* name;
        double value;
    } fields[] = {{"x", view.x}, {"y", view.y}, {"z", view.z}, {"rx", view.rotationX}, {"ry", view.rotationY},
        {"rz", view.rotationZ}, {"cx", view.centreX}, {"cy", view.centreY}, {"cz", view.centreZ},
        {"alpha", view.opacity}, {"zoom", double(std::max({view.scaleX, view.scaleY, view.scaleZ})) * 100}};
    for (const auto& field : fields)
        if (target == field.name) {
            call.pushNumber(field.value);
            return 1;
        }
    if (target == "aspect") {
        // Positive when the picture is narrowed, negative when it is flattened: scales 0.5 and 1
        // give 0.5, while 1 and 0.5 give -0.5. The divisor is the larger scale, which the test
        // above keeps over zero; if neither is positive the answer is 0.
        double aspect = 0;
        if (view.scaleX > 0 || view.scaleY > 0)
            aspect = view.scaleX < view.scaleY ? 1.0 - double(view.scaleX) / view.scaleY
                                               : double(view.scaleY) / view.scaleX - 1.0;
        call.pushNumber(aspect);
        return 1;
    }
    ScriptCall::error("invalid get value target");
}

int getpoint(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    const Effect::EffectItemNumber& item = run.getEffectItem();
    // A movement run must have its render section set as well as its item; the time queries below
    // all read it.
    Render::RenderSection& section = *run.renderSection;
    const Timing timing = timingOf(section);
    if (call.isNumber(1) && !call.isText(1)) {
        const int32_t point = int32_t(call.integer(1));
        // A point alone reads this item. With a second argument the values come from partner items
        // instead: offset 0 and count 3 push the value at that point from partners 0, 1 and 2.
        if (call.count() < 2) {
            call.pushNumber(item.value(point));
            return 1;
        }
        const int64_t offset = call.integer(2);
        const int64_t count = call.optionalInteger(3, 1);
        for (int64_t i = 0; i < count; ++i)
            call.pushNumber(item.partner(int(offset + i)).value(point));
        // Must equal the number of pushes above; a negative count pushes nothing and so returns 0.
        return int(std::max<int64_t>(count, 0));
    }
    const std::string_view target = call.text(1);
    const int32_t count = int32_t(item.values.size());
    if (target == "index") {
        call.pushNumber(item.getSectionPosition(section, section.time));
        return 1;
    }
    if (target == "num") {
        call.pushInteger(count);
        return 1;
    }
    if (target == "param") {
        // Only the first setting is handed to the script.
        const std::vector<double>& settings = item.getMovementSettings();
        if (settings.empty())
            ScriptCall::error("no set param");
        call.pushNumber(settings[0]);
        return 1;
    }
    if (target == "accelerate" || target == "decelerate") {
        const uint32_t flag = target == "accelerate" ? Effect::EffectItemNumber::kAccelerate
                                                     : Effect::EffectItemNumber::kDecelerate;
        call.pushBoolean((item.flags & flag) != 0);
        return 1;
    }
    if (target == "time") {
        if (call.isNoneOrNil(2)) {
            call.pushNumber((section.time - section.start) * timing.scale / timing.rate);
            return 1;
        }
        // Point 0 or below is the section start and the last point or beyond is its end; those
        // between use the middles, which are frame offsets from the start. With three values,
        // start 100, end 199 and middles {40}, point 1 is 40 frames or about 1.33 seconds at 30/1,
        // and point 2 is 99 frames or 3.3 seconds.
        const int64_t k = call.integer(2);
        const int64_t middles = int64_t(section.middles.size());
        double frame;
        if (k <= 0)
            frame = section.start;
        else if (k < count - 1)
            frame = k - 1 < middles ? section.start + section.middles[size_t(k - 1)] : section.end + 1;
        else
            frame = section.end;
        call.pushNumber((frame - section.start) * timing.scale / timing.rate);
        return 1;
    }
    if (target == "timecontrol") {
        const Effect::SectionTime& time = run.getTargetSection();
        const std::string_view option = call.text(2);
        // The plain progress is first reshaped by the item's movement settings, then spread over
        // the section's length. A result of 0.5 over 90 frames gives 1.5 seconds for "time" at
        // 30/1; "index" gives the section position at that same moment.
        const double t = item.applyMovementParams(time.progress);
        const double length = double(section.end) - section.start;
        if (option == "index") {
            call.pushNumber(item.getSectionPosition(section, section.start + t * length));
            return 1;
        }
        if (option == "time") {
            call.pushNumber(t * length * timing.scale / timing.rate);
            return 1;
        }
        ScriptCall::error("invalid get point timecontrol option");
    }
    if (target == "framerate") {
        call.pushNumber(timing.rate / timing.scale);
        return 1;
    }
    if (target == "link") {
        // An item that is not in an active group counts as a group of one: position 0, size 1. In
        // a group the position counts from 0, so the last of three members gets 2 and 3.
        int64_t position = 0, size = 1;
        if (item.group && item.group->grouped) {
            const auto& members = item.group->members;
            const auto it = std::find(members.begin(), members.end(), &item);
            if (it != members.end()) {
                position = it - members.begin();
                size = int64_t(members.size());
            }
        }
        call.pushInteger(position);
        call.pushInteger(size);
        return 2;
    }
    ScriptCall::error("invalid get point target");
}

int getoption(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    const std::string_view name = call.text(1);
    if (name == "track_mode") {
        const std::string track(call.text(2));
        Effect::ScriptEffect* script = scriptEffectOf(run);
        // The first character decides the key: "0" becomes "track0", while "size" becomes "@local
        // size".
        const std::string key = !track.empty() && track[0] >= '0' && track[0] <= '9' ? "track" + track
                                                                                   : "@local " + track;
        auto* item = script ? dynamic_cast<Effect::EffectItemNumber*>(script->findScriptItem(key)) : nullptr;
        if (!item || item->kind != Effect::kItemNumber)
            ScriptCall::error("invalid track name");
        // No movement is reported as the number 0 and not as text, so scripts can tell it from a
        // movement's name by type.
        if (!item->movement || item->movement == &Effect::MovementBase::noMove())
            call.pushInteger(0);
        else
            call.pushText(System::WideToUtf8(item->movement->name));
        return 1;
    }
    if (name == "section_num") {
        // Reads renderSection and comes before getRenderVideoTarget, so it also works in a
        // movement run. The object's list holds the inner points, hence one more section than
        // entries: two entries make three sections, and no object counts as one.
        Render::RenderSection* section = run.renderSection;
        call.pushInteger(section && section->object ? int64_t(section->object->sections.size()) + 1 : 1);
        return 1;
    }
    // From here on an effect run is required; in other runs this throws before the name is even
    // looked at.
    Render::RenderSection& section = run.getRenderVideoTarget();
    if (name == "multi_object") {
        call.pushBoolean(section.partCount != 1);
        return 1;
    }
    if (name == "camera_mode") {
        call.pushBoolean(section.cameraScope != nullptr);
        return 1;
    }
    if (name == "camera_param") {
        const Render::ScopeRecord* camera = section.cameraScope.get();
        if (!camera)
            ScriptCall::error("no camera control");
        // Eye and target travel in the scope; the rest of the camera in its frame record.
        const auto* frame = static_cast<const Effect::CameraControl::FrameState*>(camera->data.get());
        // Without a frame record the roll, focal length and up vector come from a default record,
        // so the table still has each of its keys.
        const Effect::CameraControl::Record own = frame ? frame->own : Effect::CameraControl::Record{};
        call.grow(3);
        // The size hint of 11 matches the number of entries listed below; keep the two together.
        call.lua.lua_createtable(call.state, 0, 11);
        const struct {
            const char* key;
            // The up vector is handed out with its sign turned on all three axes.
            double value;
        } fields[] = {{"x", camera->eye[0]}, {"y", camera->eye[1]}, {"z", camera->eye[2]}, {"tx", camera->lookAt[0]},
            {"ty", camera->lookAt[1]}, {"tz", camera->lookAt[2]}, {"rz", own.roll}, {"d", own.focal},
            {"ux", -own.up[0]}, {"uy", -own.up[1]}, {"uz", -own.up[2]}};
        for (const auto& field : fields) {
            // The pushed value puts the table at index -2. lua_setfield pops the value again,
            // leaving the table on top for the next field and, at the end, as the result.
            call.lua.lua_pushnumber(call.state, field.value);
            call.lua.lua_setfield(call.state, -2, field.key);
        }
        return 1;
    }
    if (name == "gui") {
        call.pushBoolean(section.anchorList != nullptr);
        return 1;
    }
    if (name == "script_name") {
        const int64_t n = call.optionalInteger(2, 0);
        const bool skip = call.boolean(3);
        Effect::EffectBase& self = run.getEffect();
        // Lists the effects that count for the offset. With effects A, B (disabled) and this one,
        // offset -1 names B, or A when disabled ones are skipped.
        std::vector<Effect::EffectBase*> list;
        int64_t here = -1;
        if (section.object)
            for (const auto& effect : section.object->effects) {
                // Noted before the push, so it is this effect's index in the filtered list. The
                // effect itself is kept even when disabled, or the offset would have nothing to
                // start from.
                if (effect.get() == &self)
                    here = int64_t(list.size());
                if (!skip || !effect->disabled || effect.get() == &self)
                    list.push_back(effect.get());
            }
        const int64_t place = here + n;
        std::string result;
        // A place outside the list, or an effect there that is not a script filter, gives an empty
        // name and no error.
        if (here >= 0 && place >= 0 && place < int64_t(list.size()))
            if (auto* script = dynamic_cast<Effect::ScriptEffect*>(list[size_t(place)]);
                script && script->type == Effect::EffectBase::kFilter)
                result = System::WideToUtf8(script->name);
        call.pushText(result);
        return 1;
    }
    ScriptCall::error("invalid get option name");
}

} // namespace

void setExportQuery(std::function<bool()> query) { exportQuery() = std::move(query); }

std::span<const ScriptFunction> objectFunctions()
{
    // The list is static because the returned span only points at it.
    static const ScriptFunction list[] = {
        scriptFunction<"getpoint", getpoint>(),
        scriptFunction<"getoption", getoption>(),
        scriptFunction<"getvalue", getvalue>(),
        scriptFunction<"getinfo", getinfo>(),
        scriptFunction<"data", data>(),
    };
    return list;
}

} // namespace Plugin::ScriptQueries
