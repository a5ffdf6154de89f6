#pragma once
// The pictures and sound of a video file, played over the object's length.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MovieLoad : public BuiltinEffect<MovieLoad> {
public:
    MovieLoad();
    static const EffectKind kind;
};

} // namespace Effect
