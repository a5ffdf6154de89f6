#pragma once
// The filters the wipe masks and the scene changes' blur transitions borrow from the effect
// registry: fan and line clipping cut the clock and straight wipes, ぼかし softens the mask
// edges and blurs the ぼかし transition, 放射ブラー smears the 放射ブラー transition. The
// scene-change scripts borrow the scene change's before picture and drawing.
#include "app/ProgramLists.h"

namespace Effect {
class EffectService;
}

namespace App {

// Each call takes the registered default effect of the moment (a missing one throws
// "default effect not found"); the binding withdraws them all.
[[nodiscard]] Binding bindTransitionFilters(Effect::EffectService& effects);

} // namespace App
