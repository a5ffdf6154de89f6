#pragma once
// The obj functions that give the object a new picture and set how it is drawn: obj.load,
// setfont (also a global) and obj.setoption.
#include <span>

#include "script/ScriptFunction.h"

namespace Plugin::ScriptObjects {

std::span<const ScriptFunction> globalFunctions();
std::span<const ScriptFunction> objectFunctions();

} // namespace Plugin::ScriptObjects
