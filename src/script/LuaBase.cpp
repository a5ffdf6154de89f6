#include "script/LuaBase.h"

#include <cstdio>

#include "script/LuaInstance.h"
#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/ScriptClock.h"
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
// once the run is past its time (Lua 5.1 calls it with the hooks off), and the library
// functions that can loop long inside one C call, where no hook runs, check their
// arguments first: string.rep refuses a result larger than the memory budget or 64 MiB
// (and repeats nothing billions of times in no time), table.insert a position below 1
// (it moves every slot from there up), unpack more values than a stack holds (Lua 5.1
// miscounts huge ranges), and table.sort compares through a Lua function, which the hook
// sees. print writes at most LuaSandbox::kOutputBudget bytes of a run to the standard output.
constexpr const char kRestrictedPrelude[] = R"lua(
local expired, budget, write = ...
local rawloadstring, type, byte, concat, tostring, tonumber, select, error =
  loadstring, type, string.byte, table.concat, tostring, tonumber, select, error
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
local replimit = budget < 67108864 and budget or 67108864
string.rep = function(s, n, sep)
  if type(s) == "number" then s = tostring(s) end
  local count = tonumber(n)
  if type(s) == "string" and count and count > 0 then
    local total = #s * count
    if type(sep) == "string" then total = total + #sep * (count - 1) end
    if total > replimit then error("not enough memory", 2) end
    if total == 0 then return "" end
  end
  return rawrep(s, n, sep)
end
local rawinsert = table.insert
table.insert = function(t, ...)
  if select("#", ...) >= 2 then
    local position = tonumber((...))
    if position and position < 1 then error("bad argument #2 to 'insert' (position out of bounds)", 2) end
  end
  rawinsert(t, ...)
end
local rawunpack = unpack
unpack = function(t, i, j)
  local first, last = tonumber(i) or 1, tonumber(j)
  if last == nil and type(t) == "table" then last = #t end
  if last and last - first >= 8000 then error("too many results to unpack", 2) end
  return rawunpack(t, i, j)
end
if table.unpack then table.unpack = unpack end
local rawsort = table.sort
local function less(a, b) return a < b end
table.sort = function(t, comparison)
  return rawsort(t, comparison == nil and less or comparison)
end
print = function(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  write(concat(parts, "\t") .. "\n")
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

// print of a restricted state: the run's text up to its output budget; the first text past
// it is cut and the rest of the run's output dropped, which the log says once.
int writeOutput(lua_State* state)
{
    const LuaModule* lua = ScriptContext::currentModule();
    if (!lua)
        return 0;
    size_t length = 0;
    const char* text = lua->lua_tolstring(state, 1, &length);
    LuaSandbox* sandbox = LuaSandbox::of(*lua, state);
    if (!text || !sandbox)
        return 0;
    const size_t written = sandbox->takeOutput(length);
    if (written > 0) {
        std::fwrite(text, 1, written, stdout);
        std::fflush(stdout);
    }
    if (written < length && sandbox->takeOutputNote())
        System::Log::warn("Plugin::LuaBase::print", "output of a script run past %zu bytes dropped",
            LuaSandbox::kOutputBudget);
    return 0;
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

Lua::lua_State* LuaBase::createLuaStateRestricted(bool withClock)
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
    if (withClock)
        ScriptClock::install(module, state);
    bool loaded = module.luaL_loadstring(state, kRestrictedPrelude) == 0;
    if (loaded) {
        module.lua_pushcclosure(state, &runExpired, 0);
        module.lua_pushnumber(state, double(LuaSandbox::memoryBudget()));
        module.lua_pushcclosure(state, &writeOutput, 0);
        loaded = module.lua_pcall(state, 3, 0, 0) == 0;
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
    return createEffectInstance(effect, section, Effect::ScriptOrigin::kProject);
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::EffectBase& effect,
    Render::RenderSection* section, Effect::ScriptOrigin origin)
{
    return std::make_unique<LuaInstance>(*this, effect, section, origin);
}

} // namespace Plugin
