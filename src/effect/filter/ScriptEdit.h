#pragma once
// Runs the script typed into it on the object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ScriptEdit : public BuiltinEffect<ScriptEdit> {
public:
    ScriptEdit();
    static const EffectKind kind;
};

} // namespace Effect
