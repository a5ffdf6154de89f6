#pragma once
// A flash of light radiating from a point.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FlashFilter : public BuiltinEffect<FlashFilter> {
public:
    FlashFilter();
    static const EffectKind kind;
};

} // namespace Effect
