#pragma once
// Lays a colour gradient over the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GradationFilter : public BuiltinEffect<GradationFilter> {
public:
    GradationFilter();
    static const EffectKind kind;
};

} // namespace Effect
