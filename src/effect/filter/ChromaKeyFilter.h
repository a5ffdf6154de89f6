#pragma once
// Makes the pixels of a hue and saturation range around a key colour transparent.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ChromaKeyShaders;

class ChromaKeyFilter : public FilterEffect<ChromaKeyFilter, ChromaKeyShaders> {
public:
    ChromaKeyFilter();
    static const EffectKind kind;
    static std::shared_ptr<ChromaKeyShaders> makeCommonResource();

    // The key map of the picture, a new buffer of its size: per pixel the colour distance,
    // U and V of its straight colour and its keep weight (0 removes, 1 keeps). key is the
    // key colour (r, g, b, 0..1); the ranges are in 1/256 steps; border is the correction's
    // radius. Other effects call it on the registered instance.
    Media::ResourceBufferPtr makeKeyMap(Media::ResourceBuffer& picture, const FilterPass::Color& key, float hueRange,
        float saturationRange, int32_t border, bool colorCorrection, bool transparencyCorrection) const;
    // The key map with its keep weights border-corrected for a border too wide to sum in the
    // applying pass; apply it as one without correction.
    Media::ResourceBufferPtr correctBorder(Media::ResourceBufferPtr map, int32_t border) const;
    // The registered instance; throws "default effect not found" without one.
    static std::shared_ptr<ChromaKeyFilter> registered();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
