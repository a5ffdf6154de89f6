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
    // The same by copies, where the tiles fall on whole pixels of the target at the input's
    // own size (a software device copies far faster than it draws); false where they do not,
    // or where a copy is refused, and the quad is drawn over all of the target.
    static bool copyWrapped(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float left, float top,
        float right, float bottom);
};

} // namespace Effect
