#pragma once
// Turns the picture into shades of one colour.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MonochromeFilter : public BuiltinEffect<MonochromeFilter> {
public:
    MonochromeFilter();
    static const EffectKind kind;
};

} // namespace Effect
