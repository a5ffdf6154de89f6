#pragma once
// The Lua engine: one Lua library, the pool of states that trusted scripts run in (one per
// nesting level, at most four), the nesting level and the engine lock that serialises every
// run of the engine across threads. The two engines differ only in their identity.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/ScriptSource.h"
#include "script/LuaModule.h"
#include "script/ScriptPlugin.h"

namespace Plugin {

class ScriptFunctionSet;

class LuaBase : public ScriptPlugin {
public:
    static constexpr size_t kPoolSize = 4;

    explicit LuaBase(std::shared_ptr<const ScriptFunctionSet> functions);
    ~LuaBase() override;

    std::unique_ptr<ScriptPluginInstance> createInstance(const Effect::ScriptMovement& movement,
        const Effect::EffectItemNumber& item, const Effect::SectionTime& time,
        Render::RenderSection* section) override;
    std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::EffectBase& effect,
        Render::RenderSection* section) override;
    // A script file the trust list accepted gets a pool state; otherwise the run gets a
    // restricted state of its own (Effect::ScriptOrigin tells which libraries it has).
    std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::EffectBase& effect,
        Render::RenderSection* section, Effect::ScriptOrigin origin);

    // Under the engine lock.
    Lua::lua_State* createLuaState();
    // withClock: os.date, os.time and os.clock are there (Lua from a project where a pool
    // state would have had them); without, no os at all (the script-control filter).
    Lua::lua_State* createLuaStateRestricted(bool withClock);
    void releaseState(Lua::lua_State* state, bool own);
    // After a fault inside the library the engine is not run again in this session.
    void markFaulted() { faulted = true; }
    bool hasFaulted() const { return faulted; }

    LuaModule module;
    std::recursive_mutex lock;
    std::vector<Lua::lua_State*> pool;
    int32_t level = 0;

private:
    void checkUsable(const char* place);
    void registerTables(Lua::lua_State* state, bool restricted);

    std::shared_ptr<const ScriptFunctionSet> functions;
    std::atomic<bool> faulted{false};
};

class LuaScript : public LuaBase {
public:
    using LuaBase::LuaBase;
};

class LuaJitScript : public LuaBase {
public:
    using LuaBase::LuaBase;
};

} // namespace Plugin
