#pragma once
// The obj functions that ask about the program, the run, tracks and other objects at other
// times, the points of a movement, and the options of the object and its camera.
#include <functional>
#include <span>

#include "script/ScriptFunction.h"

namespace Plugin::ScriptQueries {

std::span<const ScriptFunction> objectFunctions();

// Whether a file export runs (obj.getinfo "saving"); start-up binds the output service.
void setExportQuery(std::function<bool()> query);

} // namespace Plugin::ScriptQueries
