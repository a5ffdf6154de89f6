// Script runs against the bare Lua library in the same process.
//   - An effect script `obj.ox = obj.ox + 1` in a pool state (the program's whole run: lock,
//     state, obj fields written and read back, compile, protected call) beside the bare
//     LuaJIT library doing the same chunk on a state of its own (obj.ox set, compiled, called,
//     read back). Aim: at most 3 times the bare time.
//   - A script-control run, whose restricted state is made and closed each time. Aim: within
//     200 microseconds.
//   - The first compile of a script's shader block, in milliseconds (no aim).
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <memory>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ScriptEffect.h"
#include "media/Direct3DService.h"
#include "render/RenderSection.h"
#include "script/LuaModule.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptService.h"
#include "system/Config.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20000;
constexpr char kChunk[] = "obj.ox = obj.ox + 1";

double microsecondsPer(int runs, Clock::duration total)
{
    return std::chrono::duration<double, std::micro>(total).count() / runs;
}

double bareLibrary()
{
    Plugin::LuaModule lua;
    lua.loadModule("libluajit-5.1.so.2");
    lua_State* L = lua.luaL_newstate();
    lua.luaL_openlibs(L);
    lua.lua_createtable(L, 0, 0);
    lua.setGlobal(L, "obj");
    double ox = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        lua.lua_settop(L, 0);
        lua.getGlobal(L, "obj");
        lua.lua_pushnumber(L, ox);
        lua.lua_setfield(L, -2, "ox");
        lua.pop(L, 1);
        if (lua.luaL_loadstring(L, kChunk) != 0 || lua.lua_pcall(L, 0, 0, 0) != 0)
            return -1;
        lua.getGlobal(L, "obj");
        lua.lua_getfield(L, -1, "ox");
        ox = lua.lua_tonumber(L, -1);
        lua.lua_settop(L, 0);
    }
    const double per = microsecondsPer(kRuns, Clock::now() - start);
    lua.lua_close(L);
    return ox == kRuns ? per : -1;
}

struct Stage {
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object = std::make_shared<Edit::Object>();
    std::shared_ptr<Effect::ScriptFilter> effect = std::make_shared<Effect::ScriptFilter>(u"bench");
    Render::RenderSection section;

    Stage()
    {
        object->end = 99;
        object->layer = 0;
        object->effects.push_back(effect);
        effect->createCommonResource();
        effect->resource->name = u"bench";
        effect->resource->text = kChunk;
        effect->resource->engine = Plugin::ScriptService::get()->findScriptPlugin(std::nullopt);
        section = Render::RenderSection(&scene, 0);
        section.setObject(object);
    }

    double run(bool trusted, int runs)
    {
        effect->resource->trusted = trusted;
        std::unique_ptr<Media::ResourceBuffer> none;
        effect->runScript(section, none); // the library is loaded and the pool state made
        section.state.x = 0;
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            effect->runScript(section, none);
        const double per = microsecondsPer(runs, Clock::now() - start);
        return section.state.x == float(runs) ? per : -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The device's warnings take their default answer instead of waiting for a click.
    setenv("TARVOK2_AUTOMATION", "1", 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    Plugin::ScriptService::acquire();
    {
        Plugin::ScriptEngineBinding binding(*Plugin::ScriptService::get());
        Stage stage;
        const double bare = bareLibrary();
        const double pool = stage.run(true, kRuns);
        std::printf("effect script, pool state: %.2f us per run; bare LuaJIT: %.2f us; ratio %.2f (aim <= 3)\n", pool,
            bare, bare > 0 ? pool / bare : 0.0);
        const double restricted = stage.run(false, kRuns / 10);
        std::printf("script control, restricted state made and closed: %.2f us per run (aim <= 200)\n", restricted);

        try {
            // The device reads its settings from a user document in a folder of the run's own.
            const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvok2-script-bench";
            std::filesystem::create_directories(folder / "install");
            System::FileName::setVariableList(System::FileName::buildVariableList(
                System::Utf8ToWide((folder / "install").string()), System::Utf8ToWide((folder / "user").string())));
            const auto settings = System::Config::acquireUserDocument();
            Media::Direct3DService::acquire();
            Effect::ScriptEffect::CommonResource shaders;
            shaders.name = u"bench";
            shaders.text = "--[[pixelshader@fill:\nfloat4 fill(float4 pos : SV_Position) : SV_Target { return "
                           "float4(0, 0, 1, 1); }\n]]\n";
            const auto start = Clock::now();
            const bool made = shaders.getPixelShader("fill") != nullptr;
            std::printf("first shader compile: %.1f ms%s\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count(), made ? "" : " (failed)");
            Media::Direct3DService::release();
        } catch (const std::exception& e) {
            std::printf("first shader compile: n/a (%s)\n", e.what());
        }
    }
    Plugin::ScriptService::release();
    return 0;
}
