#pragma once
// A built-in figure or an SVG figure file.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FigureLoad : public BuiltinEffect<FigureLoad> {
public:
    FigureLoad();
    static const EffectKind kind;
};

} // namespace Effect
