#pragma once
// The transition from the layers before it to the frame after it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class SceneChange : public BuiltinEffect<SceneChange> {
public:
    SceneChange();
    static const EffectKind kind;
};

} // namespace Effect
