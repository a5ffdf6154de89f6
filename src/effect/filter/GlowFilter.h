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
    // The light the rays read, with the map of its lit tiles (made once for all rays) and the
    // object's size. With a margin, the object's light lies margin pixels in from every
    // side, wide enough for every sample of the rays, which then read it without bound
    // checks; without one the light is the object's size.
    struct RayLight {
        Media::ResourceBuffer& light;
        Media::ResourceBuffer& tiles;
        uint32_t width, height;
        int32_t margin;
    };
    struct RayPass {
        float length, stepRatio, angle;
    };
    // Adds one ray, or two in one pass (as the first added and then the second), and the
    // tiles of the result they may light into resultTiles when there is one.
    template <size_t Count>
    void addRays(Media::ResourceBuffer& result, const RayLight& light, Media::ResourceBuffer* resultTiles,
        const RayPass (&rays)[Count]) const;
    // The light blurred once by a small box (b at most kFinishRadius) and, unless only the
    // light is wanted, the object added, in one pass; lightTiles (8 x 8 tiles of the light
    // that may be lit, or null for all) spares the blur where the light is empty.
    Media::ResourceBufferPtr finish(Media::ResourceBuffer& light, Media::ResourceBuffer& input,
        Media::ResourceBuffer* lightTiles, int32_t b) const;
    // One pixel per 8 x 8 tile of the light, lit where the tile or a neighbour holds light.
    Media::ResourceBufferPtr litTiles(Media::ResourceBuffer& light) const;
};

} // namespace Effect
