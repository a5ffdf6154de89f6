// Lua text as a project carries it (the script-control filter, a text's script blocks),
// run in the restricted state of either engine with a short time limit and a small memory
// budget: whatever the text does, the run ends with a result or a Lua error, never a crash,
// a hang or memory without end. The first byte chooses the engine (LuaJIT or Lua 5.1).
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ScriptEffect.h"
#include "render/RenderSection.h"
#include "script/LuaInstance.h"
#include "script/LuaSandbox.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptService.h"

namespace {

// A script filter of the project's kind: its text runs in a restricted state.
class ProjectScript : public Effect::ScriptFilter {
public:
    ProjectScript() : ScriptFilter(u"fuzz") { createCommonResource(); }
    void setText(std::string text, const std::optional<std::string>& key)
    {
        resource->name = u"fuzz";
        resource->text = std::move(text);
        resource->trusted = false;
        resource->engine = Plugin::ScriptService::get()->findScriptPlugin(key);
    }
};

struct Stage {
    Stage() : binding(*Plugin::ScriptService::acquire())
    {
        Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(100));
        Plugin::LuaSandbox::setMemoryBudget(size_t(16) << 20);
        scene.width = 64;
        scene.height = 64;
        object->start = 0;
        object->end = 9;
        object->effects.push_back(script);
    }
    Plugin::ScriptEngineBinding binding;
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object = std::make_shared<Edit::Object>();
    std::shared_ptr<ProjectScript> script = std::make_shared<ProjectScript>();
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    if (!Fuzz::seedFolder().empty()) {
        Fuzz::writeSeed("loop.lua", std::string(1, '\0') + "while true do pcall(function() while true do end end) end");
        Fuzz::writeSeed("pattern.lua", std::string(1, '\1') + "print(string.gsub('a(b)c', '%b()', function(s) return "
                                                               "(string.gsub(s, '.', '%0%0')) end))");
        Fuzz::writeSeed("obj.lua", std::string(1, '\0') + "obj.ox = obj.w * 2 debug_print(RGB(1e10, 0, 0, 0, 0, 0))");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stage stage;
    Fuzz::Input input(data, size);
    const bool lua51 = (input.byte() & 1) != 0;
    stage.script->setText(std::string(input.remaining()), lua51 ? std::optional<std::string>("lua") : std::nullopt);
    Render::RenderSection section(&stage.scene, 0);
    section.setObject(stage.object);
    section.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{stage.object});
    std::unique_ptr<Media::ResourceBuffer> in, out;
    try {
        stage.script->filterVideo(out, section, in);
    } catch (const std::exception&) {
        // A script error ends the run, as the render reports it.
    }
    return 0;
}
