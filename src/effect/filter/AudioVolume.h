#pragma once
// Volume and balance of the sound.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioVolume : public BuiltinEffect<AudioVolume> {
public:
    AudioVolume();
    static const EffectKind kind;
};

} // namespace Effect
