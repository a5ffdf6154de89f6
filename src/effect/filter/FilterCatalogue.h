#pragma once
// The built-in filter effect kinds of this library, each with its
// place in the registration order. The registry merges the catalogues of both effect
// libraries by place.
#include <vector>

#include "effect/EffectKind.h"

namespace Effect::FilterCatalogue {

std::vector<const EffectKind*> kinds();

} // namespace Effect::FilterCatalogue
