#pragma once
// os.date, os.time and os.clock for Lua from a project (text blocks print the date): the
// one part of the operating-system library that reads nothing outside the program. The
// date's format is checked before it reaches strftime: only the conversions C defines pass,
// the others are a Lua error, and the result stays within the state's memory budget. The
// date table os.time reads is read raw (its metatable is not consulted).
#include "script/LuaModule.h"

namespace Plugin::ScriptClock {

// Sets the state's global os to a table of the three functions.
void install(const LuaModule& lua, Lua::lua_State* state);

} // namespace Plugin::ScriptClock
