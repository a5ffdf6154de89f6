#pragma once
// A parallel light under camera control, with an optional shadow.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraLight : public BuiltinEffect<CameraLight> {
public:
    CameraLight();
    static const EffectKind kind;
};

} // namespace Effect
