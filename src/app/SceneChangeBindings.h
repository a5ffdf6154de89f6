#pragma once
// The filters the wipe masks and the scene changes' blur transitions borrow from the effect
// registry: fan and line clipping cut the clock and straight wipes, ぼかし softens the mask
// edges and blurs the ぼかし transition, 放射ブラー smears the 放射ブラー transition. The
// scene-change scripts borrow the scene change's before picture and drawing. The wipes'
// image masks are decoded through the image cache.
#include "app/ProgramLists.h"

namespace Cache {
class CacheService;
}
namespace Effect {
class EffectService;
}

namespace App {

// Each call takes the registered default effect of the moment (a missing one throws
// "default effect not found"); the image masks take their pictures from the image cache.
// The binding withdraws them all.
[[nodiscard]] Binding bindTransitionFilters(Effect::EffectService& effects, Cache::CacheService& caches);

} // namespace App
