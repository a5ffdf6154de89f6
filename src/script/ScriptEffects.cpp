/*
 * Gives scripts three functions on their object: setanchor puts anchor handles and guide lines
 * into the preview, effect runs filters over the object image, and getaudio returns sound as
 * numbers. Each works on the render section of the calling run. setanchor takes its values from a
 * table argument, the effect's tracks or a named item. effect takes the image out of the run and
 * puts the result back, between pulling and pushing the object's fields. getaudio fetches one
 * frame of sound from the scene or a file, converts it and stores it in a Lua table.
 */
#include "script/ScriptEffects.h"

#include <algorithm>
#include <chrono>

#include "cache/AudioCache.h"
#include "cache/CacheService.h"
#include "anchor/AnchorList.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptSource.h"
#include "media/AudioBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "script/ScriptPlugin.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Plugin::ScriptEffects {

namespace {

// The sound of a scene is rendered by another worker: a script never waits longer for it.
constexpr std::chrono::seconds kAudioWait{5};

// The style colours of the in and out halves of "inout" guide lines.
Anchor::Vector4 styleColour(const char* key)
{
    // A missing setting service or a standard exception while reading the colour falls back to
    // opaque white, so the guide lines are still drawn.
    try {
        if (auto* settings = Setting::SettingService::get())
            return settings->color().findValue(key).toRGBA();
    } catch (const std::exception&) {
    }
    return {1, 1, 1, 1};
}

// The values of a table argument in traversal order; each must read as a number.
std::vector<float> tableValues(ScriptCall& call, int index)
{
    std::vector<float> values;
    const LuaModule& lua = call.lua;
    // index must be absolute, because the key pushed here would shift a negative one.
    lua.lua_pushnil(call.state);
    while (lua.lua_next(call.state, index) != 0) {
        if (!call.isNumber(-1)) {
            // Key and value both go before the error is raised, which leaves the stack as it was
            // on entry.
            lua.pop(call.state, 2);
            call.argumentError(index, "number");
        }
        values.push_back(float(lua.lua_tonumber(call.state, -1)));
        lua.pop(call.state, 1);
    }
    return values;
}

// Writes the values into the script's global table of that name, when it is one.
void writeBack(ScriptCall& call, const std::string& name, const std::vector<float>& values)
{
    const LuaModule& lua = call.lua;
    lua.rawGetGlobal(call.state, name.c_str());
    if (call.isTable(-1))
        for (size_t i = 0; i < values.size(); ++i) {
            // lua_rawseti pops the number, so the table is at -2 each time and on top again
            // afterwards. Lua counts from 1, the vector from 0.
            lua.lua_pushnumber(call.state, values[i]);
            lua.lua_rawseti(call.state, -2, int(i + 1));
        }
    lua.pop(call.state, 1);
}

// For points a, b, c: kLine joins a to b and b to c, kLoop adds c to a, kStar joins each point to
// the origin, and kArm is the line plus c to the origin.
enum class GuideMode { kNone, kLine, kLoop, kStar, kArm };

// The guide lines of one half of the anchors: segments in the half's colour.
void addGuides(Anchor::AnchorList& list, const void* owner, std::span<const Anchor::Point3> points, GuideMode mode,
    const Anchor::Matrix4& matrix, const Anchor::Vector4& colour)
{
    const size_t m = points.size();
    const auto segment = [&](const Anchor::Point3& a, const Anchor::Point3& b) {
        const Anchor::Vector4 ends[2] = {Anchor::transformPoint({a[0], a[1], a[2], 1}, matrix),
            Anchor::transformPoint({b[0], b[1], b[2], 1}, matrix)};
        list.addPolyline(owner, ends, colour);
    };
    // Goes through the same matrix as the points, so star and arm lines end where the matrix puts
    // (0, 0, 0).
    const Anchor::Point3 origin{0, 0, 0};
    for (size_t k = 0; k < m; ++k) {
        const bool last = k + 1 == m;
        switch (mode) {
        case GuideMode::kLine:
            if (!last)
                segment(points[k], points[k + 1]);
            break;
        case GuideMode::kLoop:
            // A single point gives a segment of zero length here, and none at all for kLine.
            segment(points[k], last ? points[0] : points[k + 1]);
            break;
        case GuideMode::kStar:
            segment(points[k], origin);
            break;
        case GuideMode::kArm:
            segment(points[k], last ? origin : points[k + 1]);
            break;
        case GuideMode::kNone:
            return;
        }
    }
}

int setanchor(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    Effect::EffectBase& self = run.getEffect();
    // addPoint takes the effect as a shared pointer while the run gives only a reference, so the
    // matching entry of the object's list supplies it. An effect not found there ends the call
    // without a return value.
    std::shared_ptr<Effect::EffectBase> selfRef;
    if (section.object)
        for (const auto& effect : section.object->effects)
            if (effect.get() == &self)
                selfRef = effect;
    if (!selfRef)
        return 0;
    // The first argument is a table of values or a name. For a table the name stays empty, so the
    // comparisons with "track" below fail.
    const bool table = call.isTable(1);
    const std::string target = table ? std::string() : std::string(call.text(1));
    int64_t count = call.integer(2);
    bool xyz = false, inout = false;
    GuideMode mode = GuideMode::kNone;
    Anchor::Vector4 colour{1, 1, 1, 1};
    static constexpr std::pair<std::string_view, GuideMode> kModes[] = {
        {"line", GuideMode::kLine}, {"loop", GuideMode::kLoop}, {"star", GuideMode::kStar}, {"arm", GuideMode::kArm}};
    // Options may come in any order, and arguments that are not text are skipped. Of two line
    // modes the later wins; an unknown word changes nothing.
    for (int i = 3; i <= call.count(); ++i) {
        if (!call.isText(i))
            continue;
        const std::string_view option = call.text(i);
        if (option == "xyz")
            xyz = true;
        else if (option == "inout")
            inout = true;
        else if (option == "color" && i < call.count()) {
            // Steps over the colour number so that it is not read as an option. 0xff8000 becomes
            // 1, 0.502, 0 with opacity 1.
            const uint32_t rgb = uint32_t(call.integer(++i));
            colour = {float((rgb >> 16) & 0xff) / 255, float((rgb >> 8) & 0xff) / 255, float(rgb & 0xff) / 255, 1};
        } else
            for (const auto& [text, value] : kModes)
                if (option == text)
                    mode = value;
    }
    auto* script = dynamic_cast<Effect::ScriptEffect*>(&self);
    const int dimensions = xyz ? 3 : 2;
    if (target == "track") {
        // Every track the handles stand for must exist; a script that lacks one learns so.
        count = 0;
        for (int j = 0; j < dimensions; ++j) {
            const Effect::EffectItemNumber* track = script ? script->getTrackItem(j) : nullptr;
            if (!track)
                ScriptCall::error("invalid track name");
            // The longest track sets the count, in place of the script's second argument: tracks
            // with 2 and 5 values give 5 anchors.
            count = std::max<int64_t>(count, int64_t(track->values.size()));
        }
    }
    // Handles only in renders for the preview, of the focused object, when nothing locks them.
    const bool shown = section.anchorList && !self.locked && section.scene
        && section.scene->focusObject == section.object && !Anchor::isLayerLocked(section.scene, section.object->layer);
    // A call that shows nothing also skips the filling of missing values, but still returns the
    // count.
    if (shown && count > 0) {
        // The cap bounds the allocations below and keeps the total within an int. Three anchors in
        // two dimensions need 6 numbers.
        const size_t total = size_t(std::min<int64_t>(count, 100000)) * size_t(dimensions);
        std::vector<float> values;
        if (table)
            values = tableValues(call, 1);
        else if (target == "track")
            values = script ? script->getTrackAnchorValues(section, dimensions, int(total) / dimensions)
                            : std::vector<float>{};
        else if (script)
            values = script->getItemValues(target);
        // Missing numbers become zeros. For a named item the filled list also goes into the
        // script's global table, so the running script sees the values the handles use. Surplus
        // numbers are ignored.
        if (values.size() < total) {
            values.resize(total, 0.0f);
            if (!table && target != "track")
                writeBack(call, target, values);
        }
        const size_t anchors = total / size_t(dimensions);
        std::vector<Anchor::Point3> points(anchors);
        // The values lie packed per anchor: in two dimensions anchor 2 reads values 4 and 5 and
        // gets z 0.
        for (size_t k = 0; k < anchors; ++k)
            points[k] = {values[k * dimensions], values[k * dimensions + 1], xyz ? values[k * dimensions + 2] : 0.0f};
        const Anchor::Matrix4 matrix
            = section.getGroupCameraMatrix(Render::RenderSection::getOutputView(section)).rows();
        // With an odd count the out half gets the extra anchor: 5 split into 2 and 3.
        const size_t half = inout ? anchors / 2 : anchors;
        // A table argument gets guide lines only; a handle carries the item's name, and a table
        // has none.
        if (!table) {
            const uint32_t kind = xyz ? Effect::ScriptEffect::kAnchorXYZ : Effect::ScriptEffect::kAnchorXY;
            for (size_t k = 0; k < anchors; ++k) {
                // Adds 1 for the in half and 2 for the out half; without "inout" neither is set.
                const uint32_t flags = kind | (inout ? (k < half ? 1u : 2u) : 0u);
                Anchor::AnchorItem& item = section.anchorList->addPoint<Anchor::kPoint20>(
                    section.object, selfRef, int32_t(k), points[k], matrix, flags);
                item.transform = matrix;
                // Both positions hold the point before the transformation, with the matrix kept
                // beside them.
                item.position = item.lastPosition = {points[k][0], points[k][1], points[k][2], 1};
                item.name = target;
                item.tag = uint32_t(k);
                item.payloadC.value = uint32_t(total);
            }
        }
        const std::span<const Anchor::Point3> all(points);
        // The halves are separate figures, each with its own first and last point, in the style
        // colours; a "color" option has no effect on them.
        if (inout) {
            addGuides(*section.anchorList, &self, all.first(half), mode, matrix, styleColour("AnchorIn"));
            addGuides(*section.anchorList, &self, all.subspan(half), mode, matrix, styleColour("AnchorOut"));
        } else {
            addGuides(*section.anchorList, &self, all, mode, matrix, colour);
        }
    }
    // The full count, not the capped number of handles.
    call.pushInteger(count);
    return 1;
}

int effect(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    Media::ResourceBuffer* image = run.getVideoBuffer();
    if (!image || image->getWidth() == 0 || image->getHeight() == 0)
        return 0;
    Render::RenderSection& section = run.getRenderVideoTarget();
    Effect::EffectBase& self = run.getEffect();
    if (call.count() == 0) {
        // takeVideoBuffer leaves the run without its image, so the result must be set again before
        // returning. Fields are pulled before the filters and pushed after them, as in the named
        // form below.
        run.pullObjectFields();
        run.setVideoBuffer(section.applyFilters(run.takeVideoBuffer(), &self, nullptr));
        run.pushObjectFields();
        return 0;
    }
    const std::string name(call.text(1));
    Effect::EffectService* registry = Effect::EffectService::get();
    std::shared_ptr<Effect::EffectBase> filter = registry ? registry->createEffect(System::Utf8ToWide(name)) : nullptr;
    // An unknown name, a missing registry and an effect that does not filter pictures end alike: a
    // log line, no Lua error, and the image left as it was.
    if (!filter || filter->type != Effect::EffectBase::kFilter
        || (filter->media != Effect::EffectBase::kVideo && filter->media != Effect::EffectBase::kVideoAudio)) {
        System::Log::script(scriptNameOf(run), "invalid filter effect. effect=%s", name.c_str());
        return 0;
    }
    // Name and value pairs from argument 2 on; a last name without a value is ignored.
    for (int i = 2; i + 1 <= call.count(); i += 2) {
        const std::string parameter(call.text(i));
        // Read before the text, since Lua's string conversion can turn a number on the stack into
        // a string in place.
        const bool number = call.type(i + 1) == LUA_TNUMBER;
        const std::string value(call.text(i + 1));
        const std::u16string wide = System::Utf8ToWide(parameter);
        // The current item name wins over a legacy one. Here the kind of Lua value picks the
        // conversion; the legacy item gets the flag and converts by itself.
        if (Effect::EffectItem* item = filter->findItem(wide)) {
            if (number)
                item->fromLegacyColorString(value);
            else
                item->fromString(value);
        } else if (Effect::EffectItem* legacy = filter->findItemByLegacyName(wide)) {
            legacy->fromPloString(value, wide, filter->name, number);
        } else {
            System::Log::script(scriptNameOf(run), "invalid filter effect param. effect=%s param=%s", name.c_str(),
                parameter.c_str());
        }
    }
    run.pullObjectFields();
    // Input and output are separate owners: the filter fills out, and whatever remains in the
    // input is freed on return.
    std::unique_ptr<Media::ResourceBuffer> in = run.takeVideoBuffer();
    std::unique_ptr<Media::ResourceBuffer> out;
    filter->filterVideo(out, section, in);
    run.setVideoBuffer(std::move(out));
    run.pushObjectFields();
    return 0;
}

std::shared_ptr<Media::AudioBuffer> sceneAudio(ScriptPluginInstance& run, Render::RenderSection& section)
{
    auto* render = Render::RenderService::get();
    if (!render || !section.scene)
        return nullptr;
    std::shared_ptr<Render::PreInputBuffer> pending =
        render->audioWorker().createRenderingBuffer(*section.scene, section.frame);
    // Only this type of buffer can be waited for; null or another type counts as no sound.
    auto buffer = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(pending);
    if (!buffer)
        return nullptr;
    if (!buffer->waitFor(kAudioWait)) {
        System::Log::script(scriptNameOf(run), "getaudio: the scene's sound did not arrive in time");
        return nullptr;
    }
    // Shares ownership of the rendering buffer while pointing at its AudioBuffer part, so the
    // samples live as long as the returned pointer.
    return std::shared_ptr<Media::AudioBuffer>(buffer, static_cast<Media::AudioBuffer*>(buffer.get()));
}

std::shared_ptr<Media::AudioBuffer> fileAudio(ScriptPluginInstance& run, Render::RenderSection& section,
    std::string_view file)
{
    Cache::CacheService* caches = Cache::CacheService::get();
    if (!caches)
        return nullptr;
    const std::u16string path = scriptFilePath(run, file);
    // The range is that of the section's frame, so the script gets that stretch of the file and
    // not the whole.
    const auto samples = Render::RenderSection::getFrameSampleRange(section);
    return caches->getAudioCache().getAudio(path, 0, {samples.objectOffset, samples.audioRate}, samples.count, 0, 1.0);
}

int getaudio(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    const int64_t size = call.optionalInteger(4, 65536);
    // A size below 1 returns no values at all, just as missing sound does below.
    if (size < 1)
        return 0;
    const std::string_view source = call.text(2);
    std::string kind(call.text(3));
    std::shared_ptr<Media::AudioBuffer> audio =
        source == "audiobuffer" ? sceneAudio(run, section) : fileAudio(run, section, source);
    if (!audio || audio->getSamples() <= 0)
        return 0;
    // ".l" keeps the left channel (silencing the right), ".r" the right.
    if (kind.size() >= 3 && (kind.ends_with(".l") || kind.ends_with(".r"))) {
        // Read before the suffix is cut: "spectrum.l" then becomes "spectrum" and meets the
        // comparisons below.
        const bool left = kind.ends_with(".l");
        kind.resize(kind.size() - 2);
        // Works on a copy, since the fetched buffer may be held elsewhere and silencing it in
        // place would change it there too.
        auto copy = std::make_shared<Media::AudioBuffer>();
        copy->allocate(audio->getSamples(), 2);
        for (int c = 0; c < 2; ++c) {
            const float* from = audio->getChannel(c);
            float* to = copy->getChannel(c);
            const bool silent = left ? (c == 1 || audio->getChannels() == 1) : c == 0;
            for (int32_t i = 0; i < audio->getSamples(); ++i)
                to[i] = silent ? 0.0f : from[i];
        }
        audio = copy;
    }
    std::vector<float> values;
    if (kind == "spectrum") {
        values = audio->getSpectrum(int32_t(std::min<int64_t>(size, 65536)));
    } else if (kind == "fourier") {
        // The requested size plays no part here; the script learns the length from the first
        // return value.
        values = audio->getFourier();
    } else {
        // Any other kind gives the wave itself, no longer than the sound or the requested size.
        const int32_t count = int32_t(std::min<int64_t>(audio->getSamples(), size));
        const float* left = audio->getChannel(0);
        // A mono buffer is read twice, so both cases add two values: 0.25 on each side gives
        // 16384.
        const float* right = audio->getChannel(audio->getChannels() > 1 ? 1 : 0);
        values.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            values[size_t(i)] = (left[i] + right[i]) * 32768.0f;
    }
    // A missing or nil first argument asks for a new table; anything else must be a table.
    const bool fill = !call.isNoneOrNil(1);
    if (fill && !call.isTable(1))
        call.argumentError(1, "table");
    const int64_t total = int64_t(values.size());
    const int32_t rate = section.scene ? section.scene->audioRate : 0;
    // table must be a positive index, because the pushed number would shift a negative one. In a
    // table the script passed, entries beyond the new count keep their old values.
    auto store = [&](int table) {
        for (size_t i = 0; i < values.size(); ++i) {
            call.lua.lua_pushnumber(call.state, values[i]);
            call.lua.lua_rawseti(call.state, table, int(i + 1));
        }
    };
    if (fill)
        store(1);
    // The script gets the count and the rate. A table it passed is filled in place and not
    // returned; a new one follows as the third value.
    call.pushInteger(total);
    call.pushInteger(rate);
    if (fill)
        return 2;
    call.lua.lua_createtable(call.state, int(values.size()), 0);
    // The new table is on top of the stack, so the number of stack entries is its index.
    store(call.count());
    return 3;
}

} // namespace

std::span<const ScriptFunction> objectFunctions()
{
    // Static, so the returned span stays valid after the call.
    static const ScriptFunction list[] = {
        scriptFunction<"setanchor", setanchor>(),
        scriptFunction<"effect", effect>(),
        scriptFunction<"getaudio", getaudio>(),
    };
    return list;
}

} // namespace Plugin::ScriptEffects
