#include "script/LuaBase.h"

#include "script/LuaInstance.h"
#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/ScriptPatterns.h"
#include "script/ScriptFunctionSet.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Plugin {

namespace {

// Lua arriving inside a project may not load code it brings as bytes (bytecode can break
// out of the interpreter) nor reach files: the loaders check the first byte themselves, with
// functions taken before the script could replace them, and the file loaders go.
//
// The time limit must not be outrun either: newproxy goes (a __gc handler runs with the
// hooks off, during collection and when the state closes), an xpcall handler is not called
// once the run is past its time (Lua 5.1 calls it with the hooks off), and string.rep
// refuses beforehand a text larger than the memory budget (or repeats nothing billions of
// times in one C call).
constexpr const char kRestrictedPrelude[] = R"lua(
local expired, budget = ...
local rawloadstring, type, byte, concat, tostring, error = loadstring, type, string.byte, table.concat, tostring, error
local function loadtext(s, name)
  if type(s) ~= "string" then return nil, "text expected" end
  if byte(s, 1) == 27 then return nil, "binary chunks are not loaded" end
  return rawloadstring(s, name)
end
loadstring = loadtext
load = function(f, name)
  if type(f) == "string" then return loadtext(f, name) end
  if type(f) ~= "function" then return nil, "function expected" end
  local parts = {}
  while true do
    local piece = f()
    if piece == nil or piece == "" then break end
    if type(piece) ~= "string" then return nil, "reader function must return a string" end
    parts[#parts + 1] = piece
  end
  return loadtext(concat(parts), name)
end
dofile, loadfile = nil, nil
newproxy = nil
local rawxpcall = xpcall
xpcall = function(f, handler, ...)
  return rawxpcall(f, function(e)
    if expired() then return e end
    return handler(e)
  end, ...)
end
local rawrep = string.rep
string.rep = function(s, n, sep)
  if type(s) == "number" then s = tostring(s) end
  if type(s) == "string" and type(n) == "number" and n > 0 then
    local total = #s * n
    if type(sep) == "string" then total = total + #sep * (n - 1) end
    if total > budget then error("not enough memory", 2) end
    if total == 0 then return "" end
  end
  return rawrep(s, n, sep)
end
)lua";

// Whether the run of the calling state is past its time (for the prelude's xpcall).
int runExpired(lua_State* state)
{
    const LuaModule* lua = ScriptContext::currentModule();
    if (!lua)
        return 0;
    LuaSandbox* sandbox = LuaSandbox::of(*lua, state);
    lua->lua_pushboolean(state, sandbox && sandbox->pastDeadline());
    return 1;
}

} // namespace

LuaBase::LuaBase(std::shared_ptr<const ScriptFunctionSet> functions) : functions(std::move(functions)) {}

LuaBase::~LuaBase()
{
    // After a fault the states may be broken: they are left as they are rather than touched.
    if (module.isLoaded() && !faulted) {
        for (Lua::lua_State* state : pool)
            module.lua_close(state);
        try {
            module.freeModule();
        } catch (const std::exception&) {
            // Logged where it was made.
        }
    }
    pool.clear();
    level = 0;
}

void LuaBase::checkUsable(const char* place)
{
    if (faulted)
        throw System::Exception::make(place, "script engine stopped after a fault.", key.c_str());
    module.loadModule(libraryFile);
}

void LuaBase::registerTables(Lua::lua_State* state, bool restricted)
{
    module.luaL_register(state, "_G", functions->globals());
    module.luaL_register(state, "obj", functions->objectFunctions(restricted));
    module.lua_settop(state, 0);
}

Lua::lua_State* LuaBase::createLuaState()
{
    if (faulted)
        throw System::Exception::make("Plugin::LuaBase::createLuaState", "script engine stopped after a fault.",
            key.c_str());
    if (level < static_cast<int32_t>(pool.size()))
        return pool[level++];
    if (level >= static_cast<int32_t>(kPoolSize))
        throw System::Exception::make("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
    checkUsable("Plugin::LuaBase::createLuaState");
    Lua::lua_State* state = module.luaL_newstate();
    if (!state)
        throw System::Exception::make("Plugin::LuaBase::createLuaState", "luaL_newstate() failed.");
    module.luaL_openlibs(state);
    registerTables(state, false);
    pool.push_back(state);
    ++level;
    return state;
}

Lua::lua_State* LuaBase::createLuaStateRestricted()
{
    checkUsable("Plugin::LuaBase::createLuaStateRestricted");
    Lua::lua_State* state = module.luaL_newstate();
    if (!state)
        throw System::Exception::make("Plugin::LuaBase::createLuaStateRestricted", "luaL_newstate() failed.");
    LuaSandbox::install(module, state);
    const struct {
        lua_CFunction opener;
        const char* name;
    } libraries[] = {{module.luaopen_base, ""}, {module.luaopen_table, "table"},
        {module.luaopen_string, "string"}, {module.luaopen_math, "math"}};
    for (const auto& library : libraries) {
        module.lua_pushcclosure(state, library.opener, 0);
        module.lua_pushstring(state, library.name);
        module.lua_call(state, 1, 0);
    }
    registerTables(state, true);
    ScriptPatterns::install(module, state);
    bool loaded = module.luaL_loadstring(state, kRestrictedPrelude) == 0;
    if (loaded) {
        module.lua_pushcclosure(state, &runExpired, 0);
        module.lua_pushnumber(state, double(LuaSandbox::memoryBudget()));
        loaded = module.lua_pcall(state, 2, 0, 0) == 0;
    }
    if (!loaded) {
        const char* text = module.lua_tolstring(state, -1, nullptr);
        std::string reason = text ? text : "";
        LuaSandbox::close(module, state);
        throw System::Exception::make("Plugin::LuaBase::createLuaStateRestricted", "restricted state failed.",
            reason.c_str());
    }
    module.lua_settop(state, 0);
    return state;
}

void LuaBase::releaseState(Lua::lua_State* state, bool own)
{
    // A state the library faulted in is not touched again.
    if (own && !faulted)
        LuaSandbox::close(module, state);
    else if (level > 0)
        --level;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createInstance(const Effect::ScriptMovement& movement,
    const Effect::EffectItemNumber& item, const Effect::SectionTime& time, Render::RenderSection* section)
{
    return std::make_unique<LuaInstance>(*this, LuaInstance::Movement{&movement, &item, &time}, section);
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::EffectBase& effect,
    Render::RenderSection* section)
{
    return createEffectInstance(effect, section, false);
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::EffectBase& effect,
    Render::RenderSection* section, bool trusted)
{
    return std::make_unique<LuaInstance>(*this, effect, section, trusted);
}

} // namespace Plugin
