#pragma once
// A script engine and one run of one script on it. An effect asks its engine for an effect
// instance each time it runs its script for an object at a frame; a movement asks for a
// movement instance each time it computes a value. The instance holds its engine's lock for
// its whole life and is what the script functions reach as the current run.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "effect/OutputView.h"
#include "media/ResourceBuffer.h"

namespace Render {
class RenderSection;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class ScriptMovement;
struct ScriptSource;
struct SectionTime;
}

namespace Plugin {

class ScriptPluginInstance;

// The drawing view of the section's current object as its output effect (or control effect)
// reports it; the placement adjustment alone when the object has neither (a bare chain).
Effect::OutputView objectView(Render::RenderSection& section);

// The script's name, the source of the log lines its run writes.
std::u16string scriptNameOf(const ScriptPluginInstance& run);
// A file a script names: relative to the script's folder unless it is absolute.
std::u16string scriptFilePath(const ScriptPluginInstance& run, std::string_view name);

class ScriptPlugin {
public:
    virtual ~ScriptPlugin() = default;

    std::u16string name;     // shown in the log: "Lua5.1.4", "LuaJIT2.1"
    std::string key;         // chosen by scripts: "lua", "luaJIT"
    std::string libraryFile; // looked for beside the executable, then in the system's folders

    virtual std::unique_ptr<ScriptPluginInstance> createInstance(const Effect::ScriptMovement& movement,
        const Effect::EffectItemNumber& item, const Effect::SectionTime& time, Render::RenderSection* section) = 0;
    virtual std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::EffectBase& effect,
        Render::RenderSection* section) = 0;
};

class ScriptPluginInstance {
public:
    ScriptPluginInstance() = default;
    virtual ~ScriptPluginInstance();
    ScriptPluginInstance(const ScriptPluginInstance&) = delete;
    ScriptPluginInstance& operator=(const ScriptPluginInstance&) = delete;

    virtual void executeEffect(const std::string& text);
    virtual double executeMovement(const std::string& text);
    virtual void pushObjectFields();
    virtual void pullObjectFields();
    virtual void setScriptVariables();
    virtual double getFieldNumber(const char* name);
    virtual void setFieldNumber(const char* name, double value);
    virtual void setFieldBoolean(const char* name, bool value);

    Render::RenderSection& getRenderVideoTarget() const;
    Effect::EffectBase& getEffect() const;
    const Effect::ScriptMovement& getMovement() const;
    const Effect::EffectItemNumber& getEffectItem() const;
    const Effect::SectionTime& getTargetSection() const;
    void setVideoBuffer(Media::ResourceBufferPtr buffer) { videoBuffer = std::move(buffer); }
    Media::ResourceBufferPtr takeVideoBuffer() { return std::move(videoBuffer); }
    Media::ResourceBuffer* getVideoBuffer() const { return videoBuffer.get(); }

    Render::RenderSection* renderSection = nullptr;
    Media::ResourceBufferPtr videoBuffer;
    std::shared_ptr<Media::ResourceBuffer> drawTarget; // none: the frame being drawn
    std::shared_ptr<void> pixelCache;                  // the CPU copy pixel reads use
    const void* pixelCacheSource = nullptr;            // the GPU image it was made from
    std::u16string message;                            // what mes appended
    float sceneChangeProgress = 0;
    bool drawn = false;
    std::array<int32_t, 4> pixelOptions{0, 0, 0, -1}; // type, get target, put target, blend
    const Effect::ScriptSource* source = nullptr;
    Render::RenderSection* effectSection = nullptr;
    Effect::EffectBase* effect = nullptr;
    // Movement runs.
    const Effect::ScriptMovement* movement = nullptr;
    const Effect::EffectItemNumber* movementItem = nullptr;
    const Effect::SectionTime* sectionTime = nullptr;
};

} // namespace Plugin
