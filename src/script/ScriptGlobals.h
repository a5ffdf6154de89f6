#pragma once
// The functions every script finds as globals, in every kind of state: bit operations,
// colour packing and conversion, a point rotation, the deterministic random numbers, the
// message text and a log line; and the curve interpolation of the obj table.
#include <cstdint>
#include <span>

#include "script/ScriptFunction.h"

namespace Plugin::ScriptGlobals {

std::span<const ScriptFunction> globalFunctions();
std::span<const ScriptFunction> objectFunctions();

// The random numbers' defaults and hash, for tests and for the other script files.
uint64_t randomHash(int32_t seed, int32_t frame);
// SHIFT on 32-bit values: left by count mod 32, or arithmetically right by -count mod 64.
int64_t shift(int64_t value, int64_t count);

} // namespace Plugin::ScriptGlobals
