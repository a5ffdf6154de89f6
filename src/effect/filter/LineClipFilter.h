#pragma once
// Cuts the picture along a straight line.
#include "effect/BuiltinEffect.h"

namespace Effect {

class LineClipFilter : public BuiltinEffect<LineClipFilter> {
public:
    LineClipFilter();
    static const EffectKind kind;
};

} // namespace Effect
