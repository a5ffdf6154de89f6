#pragma once
// The run-time binding of one Lua library. The program links no Lua: each engine opens its
// library on first use and looks up, by name, the functions of the Lua interface that the
// script interface calls. Every call into Lua goes through such a table.
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace Lua {
using ::lua_State;
using ::lua_CFunction;
using ::lua_Integer;
using ::lua_Number;
} // namespace Lua

// The 45 functions, in the order in which they are looked up (a missing one is reported at
// the first name that fails).
#define TARVOK2_LUA_FUNCTIONS(X)                                                                                     \
    X(luaL_checknumber) X(luaL_checkinteger) X(luaL_checklstring) X(lua_pcall) X(lua_tolstring) X(luaL_loadstring)  \
    X(lua_settop) X(luaL_register) X(luaL_openlibs) X(luaL_newstate) X(lua_close) X(lua_pushnumber) X(lua_setfield) \
    X(lua_pushnil) X(lua_getfield) X(lua_tonumber) X(lua_tointeger) X(lua_pushinteger) X(lua_gettop)                \
    X(lua_createtable) X(lua_pushboolean) X(lua_isnumber) X(lua_isstring) X(lua_sethook) X(luaL_error)              \
    X(lua_settable) X(lua_type) X(lua_gettable) X(lua_pushstring) X(lua_pushlightuserdata) X(lua_touserdata)        \
    X(lua_toboolean) X(lua_isuserdata) X(lua_newuserdata) X(lua_next) X(lua_objlen) X(lua_rawget) X(lua_rawgeti)    \
    X(lua_rawseti) X(luaopen_base) X(luaopen_math) X(luaopen_string) X(luaopen_table) X(lua_pushcclosure)           \
    X(lua_call)

// Besides those, what keeps a state in bounds: growing the stack before a caller-chosen
// number of pushes, counted texts, upvalues, raw stores, and the allocator a restricted
// state's memory budget wraps. Both libraries export them; they are bound after the 45,
// just as strictly.
#define TARVOK2_LUA_GUARD_FUNCTIONS(X)                                                                               \
    X(lua_checkstack) X(lua_pushlstring) X(lua_pushvalue) X(lua_replace) X(lua_getallocf) X(lua_setallocf)          \
    X(lua_rawset)

namespace Plugin {

class LuaModule {
public:
    LuaModule() = default;
    ~LuaModule();
    LuaModule(const LuaModule&) = delete;
    LuaModule& operator=(const LuaModule&) = delete;

    // Binds the library once: beside the executable first, then the system's library
    // folders. Missing file: "LoadLibrary"; missing function: "GetProcAddress" (the library
    // is released again and every pointer cleared, so no missing function is ever called).
    void loadModule(const std::string& fileName);
    void freeModule();
    bool isLoaded() const { return handle != nullptr; }

    // Where libraries are looked for; tests point it at folders of their own.
    static void setSearchFolders(std::vector<std::string> folders);
    static std::vector<std::string> searchFolders();

#define TARVOK2_LUA_POINTER(name) decltype(&::name) name = nullptr;
    TARVOK2_LUA_FUNCTIONS(TARVOK2_LUA_POINTER)
    TARVOK2_LUA_GUARD_FUNCTIONS(TARVOK2_LUA_POINTER)
#undef TARVOK2_LUA_POINTER
    // LuaJIT's switch for its compiler (absent from Lua 5.1): compiled loops never call the
    // count hook, so states whose time is limited run interpreted.
    int (*luaJIT_setmode)(lua_State* L, int index, int mode) = nullptr;

    // Helpers for what the Lua headers offer only as macros over the functions above.
    void pop(lua_State* L, int n) const { lua_settop(L, -n - 1); }
    void newTable(lua_State* L) const { lua_createtable(L, 0, 0); }
    const char* toString(lua_State* L, int index) const { return lua_tolstring(L, index, nullptr); }
    void setGlobal(lua_State* L, const char* name) const { lua_setfield(L, LUA_GLOBALSINDEX, name); }
    void getGlobal(lua_State* L, const char* name) const { lua_getfield(L, LUA_GLOBALSINDEX, name); }
    // t[name] and _G[name] without metamethods. What the host reads from a state a script
    // has run in is read raw: a script's __index would otherwise run outside every
    // protected call and time limit (a loop there hangs the program, an error ends it).
    void rawGetField(lua_State* L, int index, const char* name) const
    {
        const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
        lua_pushstring(L, name);
        lua_rawget(L, table);
    }
    void rawGetGlobal(lua_State* L, const char* name) const { rawGetField(L, LUA_GLOBALSINDEX, name); }
    // t[name] = top of the stack (popped), without metamethods.
    void rawSetField(lua_State* L, int index, const char* name) const
    {
        const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, table);
        lua_settop(L, -2);
    }
    bool isTable(lua_State* L, int index) const { return lua_type(L, index) == LUA_TTABLE; }
    bool isNoneOrNil(lua_State* L, int index) const { return lua_type(L, index) <= LUA_TNIL; }

private:
    void clearPointers();

    void* handle = nullptr;
};

} // namespace Plugin
