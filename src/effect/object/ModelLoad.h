#pragma once
// A Wavefront model file.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ModelLoad : public BuiltinEffect<ModelLoad> {
public:
    ModelLoad();
    static const EffectKind kind;
};

} // namespace Effect
