#pragma once
// Mixes the object's sound into the scene with volume and balance.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioOutput : public BuiltinEffect<AudioOutput> {
public:
    AudioOutput();
    static const EffectKind kind;
};

} // namespace Effect
