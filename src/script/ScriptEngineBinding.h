#pragma once
// Connects the effect framework's script effects and script movements to the engines of
// the script service for as long as it lives: the engine of a key, and one run.
#include <string>

namespace Effect {
class EffectBase;
}
namespace Render {
class RenderSection;
}

namespace Plugin {

class ScriptService;

class ScriptEngineBinding {
public:
    explicit ScriptEngineBinding(ScriptService& service);
    ~ScriptEngineBinding();
    ScriptEngineBinding(const ScriptEngineBinding&) = delete;
    ScriptEngineBinding& operator=(const ScriptEngineBinding&) = delete;

    // One script block of a text (Lua from a project: a restricted state of its own) on the
    // default engine; what it passed to mes. section none: a bare section of no scene.
    static std::u16string runTextBlock(Effect::EffectBase& effect, Render::RenderSection* section,
        const std::string& text);
};

} // namespace Plugin
