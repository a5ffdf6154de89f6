/*
 * Runs script text on the engine that a script source names and hands the outcome back to the
 * effect framework. The constructor installs a lookup and a run callback in ScriptEffect and in
 * ScriptMovement, and stores the service in a file-level pointer for runTextBlock; the destructor
 * clears all of these. Each run makes a fresh instance: an effect run lends it the image and takes
 * it back, a movement run returns a number, and a text block returns the collected message.
 */
#include "script/ScriptEngineBinding.h"

#include <algorithm>

#include "effect/EffectBase.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "render/RenderSection.h"
#include "script/LuaBase.h"
#include "script/ScriptService.h"
#include "system/Exception.h"

namespace Plugin {

namespace {

// Only LuaBase has an overload that takes the origin of the text; for another kind of engine the
// origin is dropped.
std::unique_ptr<ScriptPluginInstance> makeEffectInstance(ScriptPlugin& engine, Effect::EffectBase& effect,
    Render::RenderSection& section, Effect::ScriptOrigin origin)
{
    if (auto* lua = dynamic_cast<LuaBase*>(&engine))
        return lua->createEffectInstance(effect, &section, origin);
    return engine.createEffectInstance(effect, &section);
}

// How far a scene change has come at the section's exact frame f, over the object's
// frames s to e: (f - (s - 1)) / (e - s + 1), within 0..1.
float sceneChangeProgress(const Render::RenderSection& section)
{
    // Both ends count: for start 10 and end 19 the length is 10, so time 14 gives (14 - 9) / 10 =
    // 0.5 and time 19 gives 1.
    const float length = float(section.end - section.start + 1);
    if (length <= 0)
        return 1;
    return std::clamp(float(section.time - double(section.start - 1)) / length, 0.0f, 1.0f);
}

void runEffect(Effect::EffectBase& effect, const Effect::ScriptSource& source, Effect::ScriptOrigin origin,
    Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image)
{
    if (!source.engine)
        throw System::Exception::make("Plugin::ScriptService::findScriptPlugin", "not found script plugin.");
    std::unique_ptr<ScriptPluginInstance> instance = makeEffectInstance(*source.engine, effect, section, origin);
    instance->source = &source;
    if (dynamic_cast<const Effect::SceneChangeScript*>(&effect))
        instance->sceneChangeProgress = sceneChangeProgress(section);
    // The instance owns the image during the run. It must be taken back on both ways out, or the
    // caller's pointer would stay empty after a script error.
    instance->setVideoBuffer(std::move(image));
    try {
        instance->executeEffect(source.text);
    } catch (...) {
        image = instance->takeVideoBuffer();
        throw;
    }
    image = instance->takeVideoBuffer();
}

double runMovement(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
    const Effect::SectionTime& time, const Effect::ObjectFrame& frame)
{
    if (!movement.script.engine)
        throw System::Exception::make("Plugin::ScriptService::findScriptPlugin", "not found script plugin.");
    // Values are also asked for outside a render (the timeline's curves): the run gets a
    // section of its own holding what the frame record tells.
    Render::RenderSection section;
    // Copies only the ObjectFrame part of the section; the time fields are filled in separately
    // below.
    static_cast<Effect::ObjectFrame&>(section) = frame;
    section.time = frame.exactFrame();
    section.sectionTime = time;
    std::unique_ptr<ScriptPluginInstance> instance =
        movement.script.engine->createInstance(movement, item, time, &section);
    return instance->executeMovement(movement.script.text);
}

// runTextBlock is static and has no binding object to ask, so the service is kept here, for one
// binding at a time.
ScriptService* boundService = nullptr;

} // namespace

std::u16string ScriptEngineBinding::runTextBlock(Effect::EffectBase& effect, Render::RenderSection* section,
    const std::string& text)
{
    if (!boundService)
        throw System::Exception::make("Plugin::ScriptService::findScriptPlugin", "not found script plugin.", "luaJIT");
    Effect::ScriptSource source;
    source.name = effect.name ? effect.name : u"";
    source.engine = boundService->findScriptPlugin(std::nullopt);
    source.text = text;
    // The instance keeps the address of source and works on this section, so both are declared
    // before it and destroyed after it.
    Render::RenderSection bare;
    std::unique_ptr<ScriptPluginInstance> instance =
        makeEffectInstance(*source.engine, effect, section ? *section : bare, Effect::ScriptOrigin::kProject);
    instance->source = &source;
    instance->executeEffect(text);
    return instance->message;
}

ScriptEngineBinding::ScriptEngineBinding(ScriptService& service)
{
    boundService = &service;
    // Captures the service by reference, so the service must outlive the binding.
    auto find = [&service](const std::optional<std::string>& key) { return service.findScriptPlugin(key); };
    Effect::ScriptEffect::setEngine({find, runEffect});
    Effect::ScriptMovement::setEngine({find, runMovement});
}

ScriptEngineBinding::~ScriptEngineBinding()
{
    Effect::ScriptEffect::setEngine({});
    Effect::ScriptMovement::setEngine({});
    boundService = nullptr;
}

} // namespace Plugin
