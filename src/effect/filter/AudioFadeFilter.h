#pragma once
// Fades the sound in at the start and out at the end.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioFadeFilter : public BuiltinEffect<AudioFadeFilter> {
public:
    AudioFadeFilter();
    static const EffectKind kind;
};

} // namespace Effect
