#include "script/ScriptEffects.h"

#include <algorithm>
#include <chrono>

#include "cache/AudioCache.h"
#include "cache/CacheService.h"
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
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin::ScriptEffects {

namespace {

// The sound of a scene is rendered by another worker: a script never waits longer for it.
constexpr std::chrono::seconds kAudioWait{5};

int setanchor(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    Effect::EffectBase& self = run.getEffect();
    if (!section.object
        || std::none_of(section.object->effects.begin(), section.object->effects.end(),
            [&](const auto& effect) { return effect.get() == &self; }))
        return 0;
    const bool table = call.isTable(1);
    const std::string target = table ? std::string() : std::string(call.text(1));
    int64_t count = call.integer(2);
    bool xyz = false;
    for (int i = 3; i <= call.count(); ++i) {
        if (!call.isText(i))
            continue;
        const std::string_view option = call.text(i);
        if (option == "xyz")
            xyz = true;
        else if (option == "color")
            ++i;
    }
    if (target == "track") {
        // Every track the handles stand for must exist; a script that lacks one learns so.
        auto* script = dynamic_cast<Effect::ScriptEffect*>(&self);
        count = 0;
        for (int j = 0; j < (xyz ? 3 : 2); ++j) {
            const Effect::EffectItemNumber* track = script ? script->getTrackItem(j) : nullptr;
            if (!track)
                ScriptCall::error("invalid track name");
            count = std::max<int64_t>(count, int64_t(track->values.size()));
        }
    }
    // The handles themselves go into the preview's handle list, which renders for the
    // preview carry; this build draws none.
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
        run.pullObjectFields();
        run.setVideoBuffer(section.applyFilters(run.takeVideoBuffer(), &self, nullptr));
        run.pushObjectFields();
        return 0;
    }
    const std::string name(call.text(1));
    Effect::EffectService* registry = Effect::EffectService::get();
    std::shared_ptr<Effect::EffectBase> filter = registry ? registry->createEffect(System::Utf8ToWide(name)) : nullptr;
    if (!filter || filter->type != Effect::EffectBase::kFilter
        || (filter->media != Effect::EffectBase::kVideo && filter->media != Effect::EffectBase::kVideoAudio)) {
        System::Log::script(scriptNameOf(run), "invalid filter effect. effect=%s", name.c_str());
        return 0;
    }
    for (int i = 2; i + 1 <= call.count(); i += 2) {
        const std::string parameter(call.text(i));
        const bool number = call.type(i + 1) == LUA_TNUMBER;
        const std::string value(call.text(i + 1));
        const std::u16string wide = System::Utf8ToWide(parameter);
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
    auto buffer = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(pending);
    if (!buffer)
        return nullptr;
    if (!buffer->waitFor(kAudioWait)) {
        System::Log::script(scriptNameOf(run), "getaudio: the scene's sound did not arrive in time");
        return nullptr;
    }
    return std::shared_ptr<Media::AudioBuffer>(buffer, static_cast<Media::AudioBuffer*>(buffer.get()));
}

std::shared_ptr<Media::AudioBuffer> fileAudio(ScriptPluginInstance& run, Render::RenderSection& section,
    std::string_view file)
{
    Cache::CacheService* caches = Cache::CacheService::get();
    if (!caches)
        return nullptr;
    const std::u16string path = scriptFilePath(run, file);
    const auto samples = Render::RenderSection::getFrameSampleRange(section);
    return caches->getAudioCache().getAudio(path, 0, {samples.objectOffset, samples.audioRate}, samples.count, 0, 1.0);
}

int getaudio(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    const int64_t size = call.optionalInteger(4, 65536);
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
        const bool left = kind.ends_with(".l");
        kind.resize(kind.size() - 2);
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
        values = audio->getFourier();
    } else {
        const int32_t count = int32_t(std::min<int64_t>(audio->getSamples(), size));
        const float* left = audio->getChannel(0);
        const float* right = audio->getChannel(audio->getChannels() > 1 ? 1 : 0);
        values.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            values[size_t(i)] = (left[i] + right[i]) * 32768.0f;
    }
    const bool fill = !call.isNoneOrNil(1);
    if (fill && !call.isTable(1))
        call.argumentError(1, "table");
    const int64_t total = int64_t(values.size());
    const int32_t rate = section.scene ? section.scene->audioRate : 0;
    auto store = [&](int table) {
        for (size_t i = 0; i < values.size(); ++i) {
            call.lua.lua_pushnumber(call.state, values[i]);
            call.lua.lua_rawseti(call.state, table, int(i + 1));
        }
    };
    if (fill)
        store(1);
    call.pushInteger(total);
    call.pushInteger(rate);
    if (fill)
        return 2;
    call.lua.lua_createtable(call.state, int(values.size()), 0);
    store(call.count());
    return 3;
}

} // namespace

std::span<const ScriptFunction> objectFunctions()
{
    static const ScriptFunction list[] = {
        scriptFunction<"setanchor", setanchor>(),
        scriptFunction<"effect", effect>(),
        scriptFunction<"getaudio", getaudio>(),
    };
    return list;
}

} // namespace Plugin::ScriptEffects
