#pragma once
// Emits copies of the object's picture as particles.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ParticleOutput : public BuiltinEffect<ParticleOutput> {
public:
    ParticleOutput();
    // A new particle object starts with a figure to emit.
    const EffectDefine* getObjectInputEffect() const override;
    static const EffectKind kind;
};

} // namespace Effect
