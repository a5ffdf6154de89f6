#pragma once
// Draws the object into a frame-sized picture so that the filters after it act on the drawn result.
#include "effect/filter/FilterPass.h"

namespace Effect {

class TempDraw : public BuiltinFilter<TempDraw> {
public:
    TempDraw();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
