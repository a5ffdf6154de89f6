/*
 * Carries a call from Lua into a C++ body and turns a failure of that body into a Lua error.
 * runScriptBody notes the stack height, callBody runs the body and reduces an exception to text in
 * a plain buffer, and the error is raised after that. The ScriptCall readers and pushes report a
 * wrong argument or a full stack by throwing ScriptError, so they rely on running inside callBody.
 */
#include "script/ScriptFunction.h"

#include <cstdarg>
#include <cstring>
#include <exception>

#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "system/Text.h"

namespace Plugin {

namespace {

// Longer error texts are cut to 1023 bytes, which leaves room for the final zero.
constexpr size_t kMessageSize = 1024;

// Everything with a destructor lives in this frame; it has returned before the caller raises.
__attribute__((noinline)) bool callBody(Lua::lua_State* state, const char* name, ScriptBody body, int& results,
    char (&message)[kMessageSize])
{
    try {
        const LuaModule* lua = ScriptContext::currentModule();
        if (!lua)
            throw ScriptError("no script run on this thread");
        LuaSandbox::HostCall host(*lua, state);
        ScriptCall call(state, *lua, name);
        results = body(call);
        return true;
    } catch (const std::exception& e) {
        std::strncpy(message, e.what(), kMessageSize - 1);
    } catch (...) {
        std::strncpy(message, "unknown exception", kMessageSize - 1);
    }
    // strncpy writes no terminator when the text fills its limit, so the last byte is set by hand.
    message[kMessageSize - 1] = '\0';
    return false;
}

} // namespace

namespace Detail {

// This frame holds only plain data, because luaL_error does not return and may skip destructors on
// its way out.
int runScriptBody(Lua::lua_State* state, const char* name, ScriptBody body)
{
    char message[kMessageSize] = {};
    int results = 0;
    const LuaModule* lua = ScriptContext::currentModule();
    const int base = lua ? lua->lua_gettop(state) : 0;
    if (callBody(state, name, body, results, message))
        return results;
    if (!lua)
        return 0; // no table to raise with: the call gives nothing
    // What the body pushed before it failed goes, so the error has room on the stack.
    lua->lua_settop(state, base);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    return lua->luaL_error(state, "%s", message);
}

} // namespace Detail

const char* ScriptCall::typeName(int type)
{
    // Indexed by Lua's type number: 2 is light userdata and 7 full userdata, and both carry the
    // same name.
    static const char* const names[] = {"nil", "boolean", "userdata", "number", "string", "table", "function",
        "userdata", "thread"};
    if (type == LUA_TNONE)
        return "no value";
    return type >= 0 && type < 9 ? names[type] : "?";
}

void ScriptCall::argumentError(int index, const char* expected) const
{
    throw ScriptError(System::formatNarrow("bad argument #%d to '%s' (%s expected, got %s)", index, name, expected,
        typeName(type(index))));
}

int64_t ScriptCall::integer(int index) const
{
    // lua_isnumber also accepts a string that converts to a number, so "12" passes as 12.
    if (!isNumber(index))
        argumentError(index, "number");
    return static_cast<int64_t>(lua.lua_tointeger(state, index));
}

double ScriptCall::number(int index) const
{
    if (!isNumber(index))
        argumentError(index, "number");
    return lua.lua_tonumber(state, index);
}

std::string_view ScriptCall::text(int index) const
{
    // Numbers pass too, and lua_tolstring then turns the stack value itself into a string. The
    // view points into Lua's memory and holds only while that value stays alive, so copy it to
    // keep it longer.
    if (!lua.lua_isstring(state, index))
        argumentError(index, "string");
    size_t length = 0;
    const char* data = lua.lua_tolstring(state, index, &length);
    return {data, length};
}

void ScriptCall::grow(int n) const
{
    if (!lua.lua_checkstack(state, n))
        throw ScriptError("stack overflow");
}

void ScriptCall::pushText(std::string_view text) const
{
    grow(1);
    // Lua receives text up to its first zero byte (the interface has no counted push).
    const std::string copy(text.substr(0, text.find('\0')));
    // A view need not end in a zero byte, so the copy supplies one; Lua makes its own copy of the
    // characters.
    lua.lua_pushstring(state, copy.c_str());
}

ScriptPluginInstance& ScriptCall::instance() const
{
    ScriptPluginInstance* current = ScriptContext::currentInstance();
    if (!current)
        throw ScriptError("no script run on this thread");
    return *current;
}

void ScriptCall::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = System::formatNarrowV(format, args);
    va_end(args);
    throw ScriptError(text);
}

} // namespace Plugin
