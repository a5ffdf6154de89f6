#pragma once
// A copy of the sound mixed so far.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioBufferLoad : public BuiltinEffect<AudioBufferLoad> {
public:
    AudioBufferLoad();
    static const EffectKind kind;
};

} // namespace Effect
