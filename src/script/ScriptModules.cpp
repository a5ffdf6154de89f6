/*
 * Gives scripts obj.module, which looks up a module by name and returns a table with one closure
 * for each of its entries. Calling a closure runs callEntry, which takes the entry and module from
 * the closure's upvalues, wraps the Lua stack in a LuaModuleCall and passes it to the module
 * service. Problems met during the call are recorded and raised only after the module has
 * returned. The closures hold bare pointers, so a module and its entries must outlive each Lua
 * state that has such a table.
 */
#include "script/ScriptModules.h"

#include "plugin/ScriptModuleCall.h"
#include "plugin/ScriptModuleService.h"
#include "system/Text.h"

namespace Plugin::ScriptModules {

namespace {

// Lua 5.1 addresses a C closure's upvalues just below LUA_GLOBALSINDEX, counting from 1.
constexpr int upvalue(int i) { return LUA_GLOBALSINDEX - i; }

// The calling script's state as the module host reads and writes it. Reads are raw (a
// metatable's Lua code must not run, and raise, in the middle of the module's own code);
// a push that finds no room on the stack is left out and the call ends with "stack
// overflow" once the module has returned.
class LuaModuleCall : public ScriptModuleCall {
public:
    // The argument count is fixed here, because the stack height grows with everything the module
    // pushes later.
    explicit LuaModuleCall(const ScriptCall& call) : call(call), arguments(call.count()) {}

    bool overflowed = false;

    int argumentCount() override { return arguments; }
    long long toInteger(int index) override { return call.lua.lua_tointeger(call.state, index); }
    double toNumber(int index) override { return call.lua.lua_tonumber(call.state, index); }
    const char* toString(int index) override
    {
        // Types other than string and number give null. A number is turned into a string in its
        // stack slot, and the pointer holds only while that value stays alive.
        const int type = call.type(index);
        return type == LUA_TSTRING || type == LUA_TNUMBER ? call.lua.lua_tolstring(call.state, index, nullptr)
                                                          : nullptr;
    }
    void* toUserData(int index) override { return call.lua.lua_touserdata(call.state, index); }
    bool toBoolean(int index) override { return call.lua.lua_toboolean(call.state, index) != 0; }
    size_t length(int index) override { return call.lua.lua_objlen(call.state, index); }
    void pushField(int index, const char* key) override
    {
        if (!room(2))
            return;
        // The index is made absolute before the key is pushed; a relative -1 would then mean the
        // key instead of the table.
        const int table = absolute(index);
        // Counted for the nil result too, so the module can match each successful read with one
        // pop whatever it found.
        ++pushedReads;
        if (!call.isTable(table)) {
            call.lua.lua_pushnil(call.state);
            return;
        }
        call.lua.lua_pushstring(call.state, key);
        call.lua.lua_rawget(call.state, table);
    }
    void pushElement(int index, int n) override
    {
        if (!room(1))
            return;
        const int table = absolute(index);
        // Counted before the type check, as in pushField, since a value is pushed on either
        // branch.
        ++pushedReads;
        if (call.isTable(table))
            call.lua.lua_rawgeti(call.state, table, n);
        else
            call.lua.lua_pushnil(call.state);
    }
    void pop() override
    {
        // A pop without a read before it does nothing, which keeps surplus pops from eating into
        // the arguments.
        if (pushedReads > 0) {
            --pushedReads;
            call.lua.pop(call.state, 1);
        }
    }
    void pushInteger(long long value) override
    {
        if (room(1))
            call.lua.lua_pushinteger(call.state, static_cast<Lua::lua_Integer>(value));
    }
    void pushNumber(double value) override
    {
        if (room(1))
            call.lua.lua_pushnumber(call.state, value);
    }
    void pushString(const char* text) override
    {
        if (room(1))
            call.lua.lua_pushstring(call.state, text ? text : "");
    }
    void pushLightUserData(void* data) override
    {
        if (room(1))
            call.lua.lua_pushlightuserdata(call.state, data);
    }
    void pushBoolean(bool value) override
    {
        if (room(1))
            call.lua.lua_pushboolean(call.state, value ? 1 : 0);
    }
    void newTable() override
    {
        if (room(1))
            call.lua.lua_createtable(call.state, 0, 0);
    }
    void setField(const char* key) override
    {
        // Value and table were pushed just before; without them nothing is set.
        if (!overflowed && call.isTable(-2))
            call.lua.lua_setfield(call.state, -2, key);
    }
    void setIndex(int n) override
    {
        if (!overflowed && call.isTable(-2))
            call.lua.lua_rawseti(call.state, -2, n);
    }

private:
    bool room(int n)
    {
        // The flag stays set: after one push is left out, the later ones are refused too, because
        // the stack positions the module counts on no longer hold.
        if (overflowed || !call.lua.lua_checkstack(call.state, n + 1)) {
            overflowed = true;
            return false;
        }
        return true;
    }
    // With 5 values on the stack, -1 becomes 5 + (-1) + 1 = 5.
    int absolute(int index) const { return index > 0 ? index : call.count() + index + 1; }

    const ScriptCall& call;
    const int arguments;
    int pushedReads = 0; // reads pushed by pushField and pushElement, popped by pop
};

int callEntry(ScriptCall& call)
{
    const auto* entry = static_cast<const ScriptModule::Entry*>(call.lua.lua_touserdata(call.state, upvalue(1)));
    const auto* module = static_cast<const ScriptModule*>(call.lua.lua_touserdata(call.state, upvalue(2)));
    if (!entry || !module)
        ScriptCall::error("undefine function");
    const int base = call.count();
    LuaModuleCall bridge(call);
    const ScriptModuleService::CallResult result = ScriptModuleService::callModuleFunction(*module, *entry, bridge);
    if (bridge.overflowed || result.failed()) {
        // Drops whatever the module left above the arguments before the error is thrown. Overflow
        // is checked first, since it takes precedence over an error the module reports itself.
        call.lua.lua_settop(call.state, base);
        if (bridge.overflowed)
            ScriptCall::error("stack overflow");
        ScriptCall::error("%s", result.error.c_str());
    }
    // Lua takes this many values from the top of the stack as the results; anything below them is
    // discarded.
    return result.results;
}

int module(ScriptCall& call)
{
    const std::u16string name = System::Utf8ToWide(call.text(1));
    const ScriptModuleService* service = ScriptModuleService::get();
    const ScriptModule* found = service ? service->findModule(name) : nullptr;
    if (!found)
        ScriptCall::error("module not found");
    // At its fullest the loop holds the table and the two pointers, and creating the closure takes
    // both pointers off again.
    call.grow(4);
    call.lua.lua_createtable(call.state, 0, 0);
    for (const ScriptModule::Entry& entry : found->getEntries()) {
        // The push order fixes the upvalue numbers callEntry reads: the entry is 1 and the module
        // 2. Lua takes a plain void pointer, so const is cast away here and restored there.
        call.lua.lua_pushlightuserdata(call.state, const_cast<ScriptModule::Entry*>(&entry));
        call.lua.lua_pushlightuserdata(call.state, const_cast<ScriptModule*>(found));
        call.lua.lua_pushcclosure(call.state, &scriptTrampoline<"module", callEntry>, 2);
        call.lua.lua_setfield(call.state, -2, entry.nameUtf8.c_str());
    }
    return 1;
}

} // namespace

std::span<const ScriptFunction> objectFunctions()
{
    static const ScriptFunction list[] = {
        scriptFunction<"module", module>(),
    };
    return list;
}

} // namespace Plugin::ScriptModules
