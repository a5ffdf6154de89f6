#pragma once
// Places a camera in front of the layers below it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraControl : public BuiltinEffect<CameraControl> {
public:
    CameraControl();
    static const EffectKind kind;
};

} // namespace Effect
