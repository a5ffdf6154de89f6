#pragma once
// Text drawn with a font, decorations and optional script blocks.
#include "effect/BuiltinEffect.h"

namespace Effect {

class TextInput : public BuiltinEffect<TextInput> {
public:
    TextInput();
    static const EffectKind kind;
};

} // namespace Effect
