#pragma once
// Draws the picture and plays the sound of a video object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MovieOutput : public BuiltinEffect<MovieOutput> {
public:
    MovieOutput();
    static const EffectKind kind;
};

} // namespace Effect
