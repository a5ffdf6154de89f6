#pragma once
// Rays of light, or a halo, from the bright parts of the picture.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct GlowShaders;

class GlowFilter : public FilterEffect<GlowFilter, GlowShaders> {
public:
    GlowFilter();
    static const EffectKind kind;
    static std::shared_ptr<GlowShaders> makeCommonResource();

    // Adds one ray pair of the light into the result: forward length pixels along angle
    // (degrees), backward stepRatio times as far. Nothing for a length of 0 or less.
    void addRay(Media::ResourceBuffer& result, Media::ResourceBuffer& light, float length, float stepRatio,
        float angle) const;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

private:
    // The same with the map of the light's lit tiles made once for all rays.
    void addRay(Media::ResourceBuffer& result, Media::ResourceBuffer& light, Media::ResourceBuffer& tiles, float length,
        float stepRatio, float angle) const;
    // Two rays at once, as the first added and then the second.
    struct RayPass {
        float length, stepRatio, angle;
    };
    void addRayPair(Media::ResourceBuffer& result, Media::ResourceBuffer& light, Media::ResourceBuffer& tiles,
        const RayPass& first, const RayPass& second) const;
    // One pixel per 8 x 8 tile of the light, lit where the tile or a neighbour holds light.
    Media::ResourceBufferPtr litTiles(Media::ResourceBuffer& light) const;
};

} // namespace Effect
