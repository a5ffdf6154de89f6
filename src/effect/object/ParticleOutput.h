#pragma once
// Emits copies of the object's picture as particles.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ParticleOutput : public BuiltinEffect<ParticleOutput> {
public:
    ParticleOutput();
    static const EffectKind kind;
};

} // namespace Effect
