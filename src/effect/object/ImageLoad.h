#pragma once
// A still image file, or one picture of a numbered image sequence.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ImageLoad : public BuiltinEffect<ImageLoad> {
public:
    ImageLoad();
    static const EffectKind kind;
};

} // namespace Effect
