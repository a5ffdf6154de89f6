#pragma once
// The obj functions that reach into other parts of the program: obj.setanchor (handles and
// guide lines for a script's points), obj.effect (filters in the middle of a script) and
// obj.getaudio (samples, spectrum or Fourier magnitudes at the frame).
#include <span>

#include "script/ScriptFunction.h"

namespace Plugin::ScriptEffects {

std::span<const ScriptFunction> objectFunctions();

} // namespace Plugin::ScriptEffects
