#include "script/LuaSandbox.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "script/ScriptContext.h"

namespace Plugin {

namespace {

// Instructions between two looks at the clock while a run is within its time.
constexpr int kCountBetweenChecks = 10000;
// How often the watchdog looks at the runs past their time.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

} // namespace

LuaSandbox::LuaSandbox(const LuaModule& lua, lua_Alloc original, void* originalData, size_t budget)
    : lua(lua), original(original), originalData(originalData), budget(budget)
{
}

namespace {
std::atomic<size_t> budgetOfNewStates{LuaSandbox::kMemoryBudget};
}

void LuaSandbox::setMemoryBudget(size_t bytes)
{
    budgetOfNewStates = bytes;
}

size_t LuaSandbox::memoryBudget()
{
    return budgetOfNewStates.load();
}

LuaSandbox* LuaSandbox::install(const LuaModule& lua, Lua::lua_State* state)
{
    const size_t budget = budgetOfNewStates.load();
    void* data = nullptr;
    const lua_Alloc allocator = lua.lua_getallocf(state, &data);
    auto* sandbox = new LuaSandbox(lua, allocator, data, budget);
    lua.lua_setallocf(state, &LuaSandbox::allocate, sandbox);
    if (lua.luaJIT_setmode)
        lua.luaJIT_setmode(state, 0, 0); // the whole engine of this state, off
    return sandbox;
}

LuaSandbox* LuaSandbox::of(const LuaModule& lua, Lua::lua_State* state)
{
    void* data = nullptr;
    return lua.lua_getallocf(state, &data) == &LuaSandbox::allocate ? static_cast<LuaSandbox*>(data) : nullptr;
}

void LuaSandbox::close(const LuaModule& lua, Lua::lua_State* state)
{
    LuaSandbox* sandbox = of(lua, state);
    if (sandbox) {
        sandbox->disarm();
        // The engine's own allocator back: LuaJIT gives its memory arenas back only when it
        // closes a state that still allocates through them, and kept them for ever otherwise.
        lua.lua_setallocf(state, sandbox->original, sandbox->originalData);
    }
    lua.lua_close(state);
    delete sandbox;
}

void LuaSandbox::abandon(LuaSandbox* sandbox)
{
    if (!sandbox)
        return;
    sandbox->disarm();
    for (const auto& [block, size] : sandbox->blocks)
        sandbox->original(sandbox->originalData, block, size, 0);
    delete sandbox;
}

void* LuaSandbox::allocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto* sandbox = static_cast<LuaSandbox*>(data);
    // Lua passes the block's size as oldSize only when there is a block.
    const size_t before = block ? oldSize : 0;
    if (newSize > before && sandbox->hostDepth == 0 && sandbox->used - before + newSize > sandbox->budget)
        return nullptr;
    void* result = sandbox->original(sandbox->originalData, block, oldSize, newSize);
    if (result || newSize == 0) {
        sandbox->used = sandbox->used - before + newSize;
        // Blocks made before the sandbox came are not known: they stay untracked.
        if (block && (newSize == 0 || result != block))
            sandbox->blocks.erase(block);
        if (result && (result != block || sandbox->blocks.contains(block) || !block))
            sandbox->blocks[result] = newSize;
    }
    return result;
}

void LuaSandbox::arm(Lua::lua_State* state, std::chrono::steady_clock::duration limit)
{
    deadline = std::chrono::steady_clock::now() + limit;
    expired = false;
    // A run starts outside every host call, whatever an earlier run left behind.
    hostDepth = 0;
    outputLeft = kOutputBudget;
    outputCut = false;
    armedState = state;
    lua.lua_sethook(state, &LuaSandbox::hook, LUA_MASKCOUNT, kCountBetweenChecks);
    LuaWatchdog::instance().watch(this);
}

size_t LuaSandbox::takeOutput(size_t bytes)
{
    const size_t taken = std::min(bytes, outputLeft);
    outputLeft -= taken;
    return taken;
}

void LuaSandbox::disarm()
{
    if (!armedState)
        return;
    LuaWatchdog::instance().forget(this);
    armedState = nullptr;
}

bool LuaSandbox::pastDeadline()
{
    if (!expired && armedState && std::chrono::steady_clock::now() >= deadline)
        expired = true;
    return expired;
}

void LuaSandbox::hook(Lua::lua_State* state, lua_Debug*)
{
    const LuaModule* lua = ScriptContext::currentModule();
    LuaSandbox* sandbox = lua ? of(*lua, state) : nullptr;
    if (!sandbox || !sandbox->pastDeadline())
        return;
    // From now on every instruction of this thread stops (a coroutine's thread too: a
    // Lua 5.1 hook belongs to the thread it runs on).
    lua->lua_sethook(state, &LuaSandbox::hook, LUA_MASKCOUNT, 1);
    lua->luaL_error(state, "%s", kTimeLimitText);
}

LuaSandbox::HostCall::HostCall(const LuaModule& lua, Lua::lua_State* state) : sandbox(of(lua, state))
{
    if (sandbox)
        ++sandbox->hostDepth;
}

LuaSandbox::HostCall::~HostCall()
{
    if (sandbox)
        --sandbox->hostDepth;
}

LuaSandbox::LuaCall::LuaCall(LuaSandbox* sandbox) : sandbox(sandbox)
{
    if (sandbox)
        saved = std::exchange(sandbox->hostDepth, 0);
}

LuaSandbox::LuaCall::~LuaCall()
{
    if (sandbox)
        sandbox->hostDepth = saved;
}

LuaWatchdog& LuaWatchdog::instance()
{
    static LuaWatchdog watchdog;
    return watchdog;
}

LuaWatchdog::~LuaWatchdog()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void LuaWatchdog::watch(LuaSandbox* sandbox)
{
    std::lock_guard lock(mutex);
    watched.push_back(sandbox);
    if (!thread.joinable())
        thread = std::thread([this] { loop(); });
}

void LuaWatchdog::forget(LuaSandbox* sandbox)
{
    // Under the lock: once this returns, the watchdog no longer touches the state.
    std::lock_guard lock(mutex);
    std::erase(watched, sandbox);
}

void LuaWatchdog::loop()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, kWatchInterval);
        const auto now = std::chrono::steady_clock::now();
        for (LuaSandbox* sandbox : watched) {
            if (now < sandbox->deadline || !sandbox->armedState)
                continue;
            // Setting a hook is what Lua's own interpreter does from a signal handler: safe
            // while the state runs on another thread.
            sandbox->expired = true;
            sandbox->lua.lua_sethook(sandbox->armedState, &LuaSandbox::hook, LUA_MASKCOUNT, 1);
        }
    }
}

} // namespace Plugin
