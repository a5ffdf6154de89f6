#pragma once
// Cuts edges off the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ClipFilter : public BuiltinEffect<ClipFilter> {
public:
    ClipFilter();
    static const EffectKind kind;
};

} // namespace Effect
