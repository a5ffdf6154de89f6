#pragma once
// Repeats the picture in a grid: as one larger picture, or as separate drawings that each
// run through the rest of the object's filters and its output.
#include "effect/filter/FilterPass.h"
#include "effect/object/OutputShaderEffect.h"

namespace Effect {

class ImageLoop : public BuiltinFilter<ImageLoop>, public OutputShaderEffect {
public:
    ImageLoop();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

private:
    // The input drawn over the whole target through one clip-space quad whose texture
    // coordinates run from (left, top) to (right, bottom), wrapping around the picture.
    void drawWrapped(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float left, float top, float right,
        float bottom);
};

} // namespace Effect
