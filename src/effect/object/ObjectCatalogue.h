#pragma once
// The built-in input, output, control, camera-light and scene-change effect kinds of this library, each with its
// place in the registration order. The registry merges the catalogues of both effect
// libraries by place.
#include <vector>

#include "effect/EffectKind.h"

namespace Effect::ObjectCatalogue {

std::vector<const EffectKind*> kinds();

} // namespace Effect::ObjectCatalogue
