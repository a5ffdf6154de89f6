#pragma once
// Box blur, with an optional glow of the bright parts. Its blur is the program's general
// one: other effects and the wipe masks call it on the registered default instance.
#include <cstdint>
#include <memory>

#include "effect/filter/FilterPass.h"
#include "media/ResourceBuffer.h"

namespace Effect {

class BokashiFilter : public BuiltinFilter<BokashiFilter> {
public:
    // Edge modes of a blur.
    enum Mode { kGrow = 0, kKeepTransparent = 1, kKeepClamp = 2 };

    BokashiFilter();
    static const EffectKind kind;
    // The registered default instance, whose blur other effects use; throws "default
    // effect not found" without it.
    static std::shared_ptr<BokashiFilter> registered();

    // Blurs the picture with two box passes per axis (a trapezoid kernel 2 x size + 1 wide).
    // aspect > 0 shortens the vertical radius to (1 - aspect) x size, aspect < 0 the
    // horizontal one. Grow mode (and any unknown mode) enlarges the picture by the radii on
    // each side; the keep modes keep its size, treating the outside as transparent (1) or
    // as the nearest edge pixel (2). Size 0 returns the input itself; otherwise the input
    // is consumed and a new picture returned.
    Media::ResourceBufferPtr blur(Media::ResourceBufferPtr input, int32_t size, float aspect, int32_t mode) const;
    // One grow-mode box pass per axis with the whole radius (down first): the picture grows
    // by radius on every side. Radius 0 returns the input.
    Media::ResourceBufferPtr blurOnce(Media::ResourceBufferPtr input, uint32_t radius) const;

    // The filter: a blur of 範囲 (縦横比 shortening one axis), in the exponential domain of
    // 光の強さ when that is set, so bright parts spread as glowing spots.
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

    void createCommonResource() override;
    void shareResource(const EffectBase& other) override;

    class CommonResource;

private:
    std::shared_ptr<CommonResource> resource;
};

} // namespace Effect
