#pragma once
// The functions the program offers to scripts, and the one way they are written.
//
// Every function a script can call is a trampoline made by scriptFunction<"name", body>():
// the body is C++ that reads its arguments and pushes its results through a ScriptCall and
// reports failures by throwing (ScriptCall::error for a Lua error with a text; program
// exceptions keep their own text). The trampoline runs the body, catches whatever it throws
// after the body's objects are gone, and only then raises the Lua error. So no C++
// exception crosses a Lua frame and no Lua error jumps over a live C++ object.
//
// Each source file that offers functions keeps its own list (a span of ScriptFunction) and
// start-up hands the lists to the script service (ScriptService::addFunctions), which
// registers them into every Lua state it makes, in the "_G" or the "obj" table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script/LuaModule.h"

namespace Plugin {

class ScriptPluginInstance;

// A Lua error raised by a script function (the run ends with its text).
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptCall {
public:
    ScriptCall(Lua::lua_State* state, const LuaModule& lua, const char* name) : state(state), lua(lua), name(name) {}

    Lua::lua_State* const state;
    const LuaModule& lua;
    const char* const name; // as the script knows the function

    int count() const { return lua.lua_gettop(state); }
    int type(int index) const { return lua.lua_type(state, index); }
    bool isNoneOrNil(int index) const { return type(index) <= LUA_TNIL; }
    bool isNumber(int index) const { return lua.lua_isnumber(state, index) != 0; }
    bool isText(int index) const { return type(index) == LUA_TSTRING; }
    bool isTable(int index) const { return type(index) == LUA_TTABLE; }

    // Checked arguments, as Lua's own checks: a missing argument or one of the wrong type is
    // "bad argument #i to 'name' (number expected, got nil)". Integers are 64-bit.
    int64_t integer(int index) const;
    double number(int index) const;
    std::string_view text(int index) const;
    bool boolean(int index) const { return lua.lua_toboolean(state, index) != 0; }
    int64_t optionalInteger(int index, int64_t fallback) const { return isNoneOrNil(index) ? fallback : integer(index); }
    double optionalNumber(int index, double fallback) const { return isNoneOrNil(index) ? fallback : number(index); }

    // Every push grows the stack first: a script that asks for more values than Lua's stack
    // holds (obj.getpoint(0, 0, 100000)) gets "stack overflow" as its Lua error.
    void pushNumber(double value) const
    {
        grow(1);
        lua.lua_pushnumber(state, value);
    }
    void pushInteger(int64_t value) const
    {
        grow(1);
        lua.lua_pushinteger(state, static_cast<Lua::lua_Integer>(value));
    }
    void pushText(std::string_view text) const;
    void pushBoolean(bool value) const
    {
        grow(1);
        lua.lua_pushboolean(state, value ? 1 : 0);
    }
    void pushNil() const
    {
        grow(1);
        lua.lua_pushnil(state);
    }
    // Room for n more values on the stack, or the Lua error "stack overflow".
    void grow(int n) const;

    // The run this call belongs to (the current instance of the calling thread).
    ScriptPluginInstance& instance() const;

    // Ends the call with a Lua error of that text (printf format).
    [[noreturn]] static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] void argumentError(int index, const char* expected) const;

    // The Lua type names of the argument errors.
    static const char* typeName(int type);
};

using ScriptBody = int (*)(ScriptCall& call);

struct ScriptFunction {
    const char* name;
    Lua::lua_CFunction function;
};

// A function name as a template argument.
template <size_t N>
struct ScriptName {
    constexpr ScriptName(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            value[i] = text[i];
    }
    char value[N];
};

namespace Detail {
// Runs the body; a failure raises the Lua error only after every C++ object of the call is gone.
int runScriptBody(Lua::lua_State* state, const char* name, ScriptBody body);
}

template <ScriptName Name, ScriptBody Body>
int scriptTrampoline(Lua::lua_State* state)
{
    return Detail::runScriptBody(state, Name.value, Body);
}

template <ScriptName Name, ScriptBody Body>
constexpr ScriptFunction scriptFunction()
{
    return {Name.value, &scriptTrampoline<Name, Body>};
}

// Which table a list goes into, and whether restricted states get it too.
enum class ScriptTable : uint8_t { kGlobal, kObject };
enum class ScriptTrust : uint8_t { kEveryState, kTrustedOnly };

} // namespace Plugin
