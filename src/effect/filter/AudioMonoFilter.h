#pragma once
// Mixes the two channels towards mono.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioMonoFilter : public BuiltinEffect<AudioMonoFilter> {
public:
    AudioMonoFilter();
    static const EffectKind kind;
};

} // namespace Effect
