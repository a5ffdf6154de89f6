#pragma once
// Repeats the picture side by side.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ImageLoop : public BuiltinEffect<ImageLoop> {
public:
    ImageLoop();
    static const EffectKind kind;
};

} // namespace Effect
