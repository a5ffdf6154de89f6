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
    // How the key colour and the ranges are measured against: the key's hue over pi, its
    // saturation (never below 0.001) and the two ranges in those units; and the direction
    // of the key's hue, (cos, sin) of keyH pi, which the shaders turn chroma by.
    struct KeyMeasures {
        float keyH, keyS, lenH, lenS;
        float hueX, hueY;
    };
    static KeyMeasures keyMeasures(const FilterPass::Color& key, float hueRange, float saturationRange);
    // The keep weights of the key map alone, as the passes that apply them read them: packed
    // two by one into a half-width picture of one channel (KeyBorder). For a
    // border wider than those passes sum, they come border-corrected already: apply them with
    // range 0.
    Media::ResourceBufferPtr makeWeights(Media::ResourceBuffer& picture, const FilterPass::Color& key, float hueRange,
        float saturationRange, int32_t border) const;
    // The registered instance; throws "default effect not found" without one.
    static std::shared_ptr<ChromaKeyFilter> registered();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
