#pragma once
// Repeats the picture in a grid: as one larger picture, or as separate drawings that each
// run through the rest of the object's filters and its output.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ImageLoopShaders;

class ImageLoop : public FilterEffect<ImageLoop, ImageLoopShaders> {
public:
    ImageLoop();
    static const EffectKind kind;
    static std::shared_ptr<ImageLoopShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
