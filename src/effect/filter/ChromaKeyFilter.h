#pragma once
// Makes one hue range transparent.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ChromaKeyFilter : public BuiltinEffect<ChromaKeyFilter> {
public:
    ChromaKeyFilter();
    static const EffectKind kind;
};

} // namespace Effect
