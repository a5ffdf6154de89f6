#pragma once
// A soft light spreading from the bright parts.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BloomFilter : public BuiltinEffect<BloomFilter> {
public:
    BloomFilter();
    static const EffectKind kind;
};

} // namespace Effect
