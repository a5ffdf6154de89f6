#pragma once
// The ambient light under camera control.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraLightAmbient : public BuiltinEffect<CameraLightAmbient> {
public:
    CameraLightAmbient();
    static const EffectKind kind;
};

} // namespace Effect
