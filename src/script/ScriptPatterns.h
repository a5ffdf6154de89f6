#pragma once
// string.find, string.match, string.gmatch and string.gsub for Lua from a project, with
// the pattern language of Lua 5.1. The library's own matcher runs as one long C call that
// no time limit reaches (a pattern like ".-.-.-.-b" over a long text backtracks for hours)
// and, in LuaJIT, breaks when a gsub replacement function calls gsub again. This one looks
// at the run's time as it works, limits its recursion, keeps its results within the
// state's memory budget and calls replacement functions in a protected call of their own.
#include "script/LuaModule.h"

namespace Plugin::ScriptPatterns {

// Replaces the four functions in the state's string table.
void install(const LuaModule& lua, Lua::lua_State* state);

} // namespace Plugin::ScriptPatterns
