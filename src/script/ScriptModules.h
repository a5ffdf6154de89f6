#pragma once
// obj.module: the script modules of the module service as tables of Lua functions. Each
// function calls its module's native function with the host's call table, over a view of
// the calling script's Lua state. Only trusted script files get it: a module reads the
// pointers and sizes it is handed as they come, which Lua from a project must not choose.
#include <span>

#include "script/ScriptFunction.h"

namespace Plugin::ScriptModules {

std::span<const ScriptFunction> objectFunctions();

} // namespace Plugin::ScriptModules
