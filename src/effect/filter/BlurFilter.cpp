/*
 * Blurs a picture radially about a centre in one shader draw. process passes the settings and the
 * section's centre to radialBlur, which takes bounds, sample count and spacing from
 * radialGeometry, draws into a target of that size and shifts the caller's offsets. process then
 * writes the shifted centre back to the section's state.
 */
#include "effect/filter/BlurFilter.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"放射ブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 20, 0, 80, 0.01),
        Items::number(u"X", 0, -2000, 2000, 0.1),
        Items::number(u"Y", 0, -2000, 2000, 0.1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kRange, kX, kY, kFixed };

} // namespace

struct BlurShaders {
    BlurShaders() { gather.loadEmbedded("radial_blur.frag"); }
    Media::PixelShader gather;
};

std::shared_ptr<BlurShaders> BlurFilter::makeCommonResource()
{
    return std::make_shared<BlurShaders>();
}

BlurFilter::BlurFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

// range must stay below 100, where k would divide by zero; the table's limit of 80 gives k = 5.
BlurFilter::RadialGeometry BlurFilter::radialGeometry(uint32_t width, uint32_t height, float range, float x,
    float y, bool fixedSize)
{
    const float w = float(width), h = float(height);
    const float cx = w * 0.5f + x, cy = h * 0.5f + y;
    // How far a point at the picture's edge reaches outward.
    const float k = 100.0f / (100.0f - range);
    // Width 100, centre 100 (x = 50) and range 20 give k = 1.25, so left is -25.5 cut to -25 and
    // right is 100.5 cut to 100.
    int64_t left = int64_t(cx - k * cx - 0.5f);
    int64_t top = int64_t(cy - k * cy - 0.5f);
    int64_t right = int64_t(cx - (cx - w) * k + 0.5f);
    int64_t bottom = int64_t(cy - (cy - h) * k + 0.5f);
    // A centre outside the picture can pull a bound inside it: centre 200 in the same case gives
    // right = 75, which is put back to 100.
    left = std::min<int64_t>(left, 0);
    top = std::min<int64_t>(top, 0);
    right = std::max<int64_t>(right, int64_t(w));
    bottom = std::max<int64_t>(bottom, int64_t(h));
    // The sample count follows the larger growth on each axis, capped at the picture's side: 13 on
    // both gives sqrt(338), so 18 samples.
    const int64_t gx = std::max(std::llabs(left), std::llabs(right - int64_t(w)));
    const int64_t gy = std::max(std::llabs(top), std::llabs(bottom - int64_t(h)));
    const double mx = double(std::min<int64_t>(gx, int64_t(w))), my = double(std::min<int64_t>(gy, int64_t(h)));
    const int32_t n = std::max(10, int32_t(std::sqrt(mx * mx + my * my)));
    RadialGeometry g{cx, cy, 0, 0, int64_t(w), int64_t(h), n, range * 0.01f / float(n), 0, 0};
    if (!fixedSize) {
        // Only right and bottom are trimmed, and before the corrections, which have to match the
        // final bounds.
        const int64_t limit = Media::ResourceBuffer::kMaxSide;
        right = std::min(right, left + limit);
        bottom = std::min(bottom, top + limit);
        g.left = left;
        g.top = top;
        g.right = right;
        g.bottom = bottom;
        // Half the imbalance of the growth: left -25 and right 100 on width 100 give +12.5, the
        // distance from the target's middle to the input's.
        g.correctionX = -float(right - int64_t(w) + left) * 0.5f;
        g.correctionY = -float(bottom - int64_t(h) + top) * 0.5f;
    }
    return g;
}

Media::ResourceBufferPtr BlurFilter::radialBlur(Media::ResourceBuffer& input, std::array<float, 2>& centreOffset,
    float range, float x, float y, bool fixedSize) const
{
    if (range <= 0.0f)
        return FilterPass::duplicate(input);
    const RadialGeometry g = radialGeometry(input.getWidth(), input.getHeight(), range, x, y, fixedSize);
    const float cx = g.centerX, cy = g.centerY, sampleStep = g.sampleStep;
    const int64_t left = g.left, top = g.top, right = g.right, bottom = g.bottom;
    const int32_t n = g.samples;
    // Added to what the caller already holds; at range 0 the early return leaves the offsets as
    // they were.
    centreOffset[0] += g.correctionX;
    centreOffset[1] += g.correctionY;
    auto target = Media::ResourceBuffer::createForFullDraw(uint32_t(right - left), uint32_t(bottom - top));
    // Every pixel is the plain mean of its samples, however many (radial_samples.glsl).
    const struct {
        int32_t sampleNum;
        float sampleStep;
        float center[2];
        float offset[2];
        float pad[2];
    } constants{n, sampleStep, {cx, cy}, {float(left), float(top)}, {}};
    FilterPass::draw(shaders().gather, *target, &input, nullptr, constants);
    return target;
}

Media::ResourceBufferPtr BlurFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    std::array<float, 2> centre{section.state.centreX, section.state.centreY};
    auto result = radialBlur(*input, centre, float(number(kRange, section)), float(number(kX, section)),
        float(number(kY, section)), checked(kFixed));
    section.state.centreX = centre[0];
    section.state.centreY = centre[1];
    return result;
}

const EffectKind BlurFilter::kind{33, kName, &registerBuiltin<BlurFilter>};

} // namespace Effect
