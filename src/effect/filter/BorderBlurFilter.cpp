#include "effect/filter/BorderBlurFilter.h"

#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"境界ぼかし";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::check(u"透明度の境界をぼかす", false),
    };
    return table;
}

enum Item { kRange, kAspect, kAlphaEdge };

} // namespace

struct BorderBlurFilterShaders {
    BorderBlurFilterShaders()
    {
        fade.loadEmbedded("border_blur_fade.frag");
        mask.loadEmbedded("border_blur_mask.frag");
        across.loadEmbedded("border_blur_across.frag");
        down.loadEmbedded("border_blur_down.frag");
    }
    Media::PixelShader fade, mask, across, down;
};

std::shared_ptr<BorderBlurFilterShaders> BorderBlurFilter::makeCommonResource()
{
    return std::make_shared<BorderBlurFilterShaders>();
}

BorderBlurFilter::BorderBlurFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

Media::ResourceBufferPtr BorderBlurFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t r = roundedNumber(kRange, section);
    const float a = float(number(kAspect, section) / 100.0);
    // The radii of the box blur: a positive aspect shortens the vertical one.
    auto shortened = [r](float factor) {
        const float v = std::trunc(factor * float(r));
        return v < 1.0f ? 0 : int32_t(v);
    };
    const int32_t rv = a > 0 ? shortened(1 - a) : r;
    const int32_t rh = a < 0 ? shortened(1 + a) : r;
    const struct {
        int32_t range[2];
        float divide[2];
    } constants{{rh, rv}, {1.0f / float(2 * rh + 1), 1.0f / float(2 * rv + 1)}};
    const uint32_t w = input->getWidth(), h = input->getHeight();
    BorderBlurFilterShaders& s = shaders();
    // Every pass writes every pixel.
    auto result = FilterPass::newBufferForFullDraw(w, h);
    if (!checked(kAlphaEdge)) {
        // Farther than the radii from every edge nothing fades: that inside is copied, one
        // pixel short on every side so that no rounding of the shader's can differ.
        const Media::PixelRect inside{rh + 1, rv + 1, int32_t(w) - rh - 1, int32_t(h) - rv - 1};
        FilterPass::drawAroundCopy(s.fade, *result, *input, nullptr, constants, inside, 0, 0);
        return result;
    }
    FilterPass::draw(s.down, *result, input.get(), nullptr, constants);
    auto softened = FilterPass::newBufferForFullDraw(w, h);
    FilterPass::draw(s.across, *softened, result.get(), nullptr, constants);
    FilterPass::draw(s.mask, *result, input.get(), softened.get(), constants);
    return result;
}

const EffectKind BorderBlurFilter::kind{35, kName, &registerBuiltin<BorderBlurFilter>};

} // namespace Effect
