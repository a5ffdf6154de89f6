#pragma once
// The Lua side of one module call, as the script engine offers it to the module host. The
// host never links Lua: the engine implements these operations over its own Lua library
// for the state of the running call, one object per call, so calls of scripts on different
// threads never share a record. Stack indexes are Lua's (1 is the first argument, -1 the
// top); the host checks argument numbers before it asks.
#include <cstddef>

namespace Plugin {

class ScriptModuleCall {
public:
    virtual ~ScriptModuleCall() = default;

    virtual int argumentCount() = 0;                   // lua_gettop
    virtual long long toInteger(int index) = 0;        // lua_tointeger
    virtual double toNumber(int index) = 0;            // lua_tonumber
    virtual const char* toString(int index) = 0;       // lua_tolstring (null for other types)
    virtual void* toUserData(int index) = 0;           // lua_touserdata
    virtual bool toBoolean(int index) = 0;             // lua_toboolean
    virtual size_t length(int index) = 0;              // lua_objlen
    virtual void pushField(int index, const char* key) = 0; // lua_getfield
    virtual void pushElement(int index, int n) = 0;    // lua_rawgeti
    virtual void pop() = 0;                            // lua_pop(1)

    virtual void pushInteger(long long value) = 0;     // lua_pushinteger
    virtual void pushNumber(double value) = 0;         // lua_pushnumber
    virtual void pushString(const char* text) = 0;     // lua_pushstring
    virtual void pushLightUserData(void* data) = 0;    // lua_pushlightuserdata
    virtual void pushBoolean(bool value) = 0;          // lua_pushboolean
    virtual void newTable() = 0;                       // lua_createtable(0, 0)
    virtual void setField(const char* key) = 0;        // lua_setfield(-2, key)
    virtual void setIndex(int n) = 0;                  // lua_rawseti(-2, n)
};

} // namespace Plugin
