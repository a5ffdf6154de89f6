#pragma once
// What keeps Lua from a project inside its bounds: a memory budget (the state's allocator
// refuses to grow past it and Lua raises "not enough memory"), and a time limit that no
// script can outlast. Once a run is past its time, every instruction it executes raises
// the error again, so pcall, xpcall and coroutines only pass it on to the outermost call;
// a watchdog thread re-arms the hook of such a run, since the library may drop the hook on
// its own (LuaJIT does after a stack overflow).
//
// A sandbox belongs to one restricted state: it is installed when the state is made, is
// found again through the state's allocator, and goes after the state is closed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/LuaModule.h"

namespace Plugin {

class LuaSandbox {
public:
    static constexpr size_t kMemoryBudget = size_t(256) << 20;

    // Wraps the state's allocator (with the budget of setMemoryBudget) and switches
    // LuaJIT's compiler off for it.
    static LuaSandbox* install(const LuaModule& lua, Lua::lua_State* state);
    // The budget of the states made from now on.
    static void setMemoryBudget(size_t bytes);
    static size_t memoryBudget();
    // The sandbox of a state (any thread of it), or null for a state without one.
    static LuaSandbox* of(const LuaModule& lua, Lua::lua_State* state);
    // lua_close, then the sandbox.
    static void close(const LuaModule& lua, Lua::lua_State* state);
    // A state the library faulted in is not touched again, but its memory goes back: every
    // block the state holds is freed through the engine's allocator, then the sandbox.
    static void abandon(LuaSandbox* sandbox);

    // The time limit of one run, from now; the state's count hook enforces it.
    void arm(Lua::lua_State* state, std::chrono::steady_clock::duration limit);
    // The run is over: the watchdog lets go of the state.
    void disarm();
    // Past its time: marks the run expired (every later instruction raises).
    bool pastDeadline();
    bool hasExpired() const { return expired.load(); }

    // What print may write in one run: takeOutput gives how many of `bytes` still fit (and
    // counts them); takeOutputNote is true once per run, when the first text is cut.
    static constexpr size_t kOutputBudget = size_t(64) << 10;
    size_t takeOutput(size_t bytes);
    bool takeOutputNote() { return !std::exchange(outputCut, true); }

    // Whether n more bytes would pass the budget (for what the host builds before handing
    // it to Lua).
    bool exceeds(size_t bytes) const { return used + bytes > budget; }
    size_t bytesUsed() const { return used; }

    // While the host's own code runs inside a script function, the allocator does not
    // refuse: a Lua error raised from the middle of C++ code would skip its destructors
    // (Lua 5.1 unwinds with longjmp). The next allocation of Lua's own code fails instead.
    class HostCall {
    public:
        HostCall(const LuaModule& lua, Lua::lua_State* state);
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

    private:
        LuaSandbox* sandbox;
    };
    // Lua code the host calls back into (a gsub replacement function) may be refused again.
    class LuaCall {
    public:
        explicit LuaCall(LuaSandbox* sandbox);
        ~LuaCall();
        LuaCall(const LuaCall&) = delete;
        LuaCall& operator=(const LuaCall&) = delete;

    private:
        LuaSandbox* sandbox;
        int saved = 0;
    };

    // The text every expired run ends with.
    static constexpr const char* kTimeLimitText = "script time limit exceeded";

private:
    LuaSandbox(const LuaModule& lua, lua_Alloc original, void* originalData, size_t budget);
    static void* allocate(void* data, void* block, size_t oldSize, size_t newSize);
    static void hook(Lua::lua_State* state, lua_Debug* debug);

    friend class LuaWatchdog;

    const LuaModule& lua;
    lua_Alloc original;
    void* originalData;
    size_t budget;
    size_t used = 0;
    // The state's blocks and their sizes (for abandon).
    std::unordered_map<void*, size_t> blocks;
    int hostDepth = 0;
    Lua::lua_State* armedState = nullptr;
    std::chrono::steady_clock::time_point deadline{};
    std::atomic<bool> expired{false};
    size_t outputLeft = kOutputBudget;
    bool outputCut = false;
};

// One thread per process that watches the runs past their time and re-arms their hooks.
class LuaWatchdog {
public:
    static LuaWatchdog& instance();
    void watch(LuaSandbox* sandbox);
    void forget(LuaSandbox* sandbox);
    ~LuaWatchdog();

private:
    LuaWatchdog() = default;
    void loop();

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<LuaSandbox*> watched;
    std::thread thread;
    bool stopping = false;
};

} // namespace Plugin
