#pragma once
// Draws the waveform or spectrum of a sound.
#include "effect/BuiltinEffect.h"

namespace Effect {

class WaveImageInput : public BuiltinEffect<WaveImageInput> {
public:
    WaveImageInput();
    static const EffectKind kind;
};

} // namespace Effect
