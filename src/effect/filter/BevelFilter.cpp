#include "effect/filter/BevelFilter.h"

#include "effect/filter/PixelConstantScope.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"凸エッジ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"幅", 4, 0, 100, 1),
        Items::number(u"高さ", 1, 0, 3, 0.01),
        Items::number(u"角度", 45, -3600, 3600, 0.01),
    };
    return table;
}

enum Item { kWidth, kHeight, kAngle };

// Whether the sample at distance i along one axis of the step (0.5 + i step from the pixel's
// corner) lies in the same texel as the one at i - 1 for every pixel: the same cell, and
// neither so near the cell's bounds that a pixel's own position, rounded in single precision
// (pictures up to 16384 wide), or a position just left of or above the picture (truncated
// toward zero, not floored) could tell them apart.
bool sameTexel(float step, int32_t i)
{
    constexpr float kMargin = 1.0f / 128;
    const float a = 0.5f + float(i) * step, b = 0.5f + float(i - 1) * step;
    const float cell = std::floor(a);
    auto clear = [&](float v) { return v - cell >= kMargin && cell + 1 - v >= kMargin; };
    return std::floor(b) == cell && clear(a) && clear(b);
}

// The shader's pixel constant: N in the low byte, then the samples from 2 to 13 that repeat
// the one before them, forward from bit 8 and backward from bit 20.
uint32_t shapeOf(int32_t n, float stepX, float stepY)
{
    uint32_t shape = uint32_t(n);
    for (int32_t i = 2; i <= std::min(n, 13); ++i) {
        if (sameTexel(stepX, i) && sameTexel(stepY, i))
            shape |= 1u << (6 + i);
        if (sameTexel(-stepX, i) && sameTexel(-stepY, i))
            shape |= 1u << (18 + i);
    }
    return shape;
}

} // namespace

struct BevelFilterShaders {
    BevelFilterShaders() { bevel.loadEmbedded("bevel.frag"); }
    Media::PixelShader bevel;
};

std::shared_ptr<BevelFilterShaders> BevelFilter::makeCommonResource()
{
    return std::make_shared<BevelFilterShaders>();
}

BevelFilter::BevelFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

Media::ResourceBufferPtr BevelFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t w = int32_t(input->getWidth()), h = int32_t(input->getHeight());
    const int32_t n = std::min({roundedNumber(kWidth, section), w / 2, h / 2});
    if (n <= 0)
        return input;
    const float theta = float(number(kAngle, section)) * FilterPass::kRadian;
    const struct {
        float step[2];
        float depth;
        int32_t sampleNum;
    } constants{{-std::sin(theta), std::cos(theta)}, float(number(kHeight, section) * 0.5 / n), n};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(w), uint32_t(h));
    // N (1 to 100 by its row) is the shader's fixed loop length.
    PixelConstantScope scope{shapeOf(n, constants.step[0], constants.step[1])};
    FilterPass::draw(shaders().bevel, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind BevelFilter::kind{45, kName, &registerBuiltin<BevelFilter>};

} // namespace Effect
