#pragma once
// The functions registered into every Lua state an engine makes: the "_G" table, and the
// "obj" table in its full form (trusted script files) and its restricted form (Lua that
// arrives inside a project), each a null-terminated array for luaL_register. Start-up fills
// it before the first state is made.
#include <span>
#include <string_view>
#include <vector>

#include "script/ScriptFunction.h"

namespace Plugin {

class ScriptFunctionSet {
public:
    void add(ScriptTable table, std::span<const ScriptFunction> functions, ScriptTrust trust);

    const luaL_Reg* globals() const { return global.data(); }
    const luaL_Reg* objectFunctions(bool restricted) const
    {
        return restricted ? objectRestricted.data() : objectFull.data();
    }
    bool hasObjectFunction(std::string_view name) const;

private:
    struct Entry {
        ScriptFunction function;
        ScriptTrust trust;
    };
    void rebuild();

    std::vector<Entry> globalEntries, objectEntries;
    std::vector<luaL_Reg> global{{nullptr, nullptr}}, objectFull{{nullptr, nullptr}},
        objectRestricted{{nullptr, nullptr}};
};

} // namespace Plugin
