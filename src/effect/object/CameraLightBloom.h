#pragma once
// A bloom of the lit parts under camera control.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraLightBloom : public BuiltinEffect<CameraLightBloom> {
public:
    CameraLightBloom();
    static const EffectKind kind;
};

} // namespace Effect
