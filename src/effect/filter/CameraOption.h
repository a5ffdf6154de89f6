#pragma once
// How an object under camera control faces the camera and whether its back is drawn.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraOption : public BuiltinEffect<CameraOption> {
public:
    CameraOption();
    static const EffectKind kind;
};

} // namespace Effect
