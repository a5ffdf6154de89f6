#pragma once
// Shows the picture through a figure, image or scene mask.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MaskFilter : public BuiltinEffect<MaskFilter> {
public:
    MaskFilter();
    static const EffectKind kind;
};

} // namespace Effect
