#pragma once
// The picture of the object drawn just before this one.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BeforeObjectLoad : public BuiltinEffect<BeforeObjectLoad> {
public:
    BeforeObjectLoad();
    static const EffectKind kind;
};

} // namespace Effect
