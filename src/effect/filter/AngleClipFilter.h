#pragma once
// Keeps a fan-shaped sector of the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AngleClipFilter : public BuiltinEffect<AngleClipFilter> {
public:
    AngleClipFilter();
    static const EffectKind kind;
};

} // namespace Effect
