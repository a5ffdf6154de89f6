#include "effect/filter/BlurFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/filter/FilterCompute.h"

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

// From this many samples a pixel, the blur is taken from running sums along rays (see
// radial_rays.glsl): every sample then weighs at most 1 / 256 of the pixel, so a mean over
// the stretch the samples cover differs from their sum by about that at an edge.
constexpr int32_t kRaySamples = 256;
// Pixels whose stretch of ray is shorter than this many pixels are summed sample by sample.
constexpr float kShortestStretch = 16.0f;
// Rays walked by one compute work group (the shader's local size).
constexpr uint32_t kRaysPerGroup = 16;

} // namespace

struct BlurShaders {
    BlurShaders()
    {
        gather.loadEmbedded("radial_blur.frag");
        polar.loadEmbedded("radial_polar.frag");
        rays.loadEmbedded("radial_rays.comp");
        fromRays.loadEmbedded("radial_from_rays.frag");
    }
    Media::PixelShader gather, polar, fromRays;
    Media::ComputeShader rays;
    Media::ConstantBufferCommon rayConstants{64};
};

namespace {

// The constants of the passes along rays (radial_rays.glsl).
struct RayConstants {
    float center[2];
    float offset[2];
    int32_t sampleNum;
    float sampleStep;
    int32_t angles;
    float exactRadius;
    float lowEnd, highEnd;
    float extent[2];
    float targetSize[2];
    float reachMargin;
    float unread;
};

// The blur of a target whose pixels take many samples each, from running sums along rays.
void blurAlongRays(BlurShaders& s, Media::ResourceBuffer& target, Media::ResourceBuffer& input, RayConstants c,
    float farthest)
{
    const float w = float(input.getWidth()), h = float(input.getHeight());
    // The picture reaches this far from the centre; a ray holds one texel a pixel of distance
    // and the rays lie at most a pixel apart there.
    float reach = 0;
    for (const float x : {0.0f, w})
        for (const float y : {0.0f, h})
            reach = std::max(reach, std::hypot(x - c.center[0], y - c.center[1]));
    reach += 1.0f;
    const int64_t side = Media::ResourceBuffer::kMaxSide;
    c.angles = int32_t(std::clamp<int64_t>(int64_t(std::ceil(2.0 * std::numbers::pi * reach)), 16, side));
    // A pixel at distance d lies at most d / reach pixels from the two rays it reads
    // between (with one more for the columns' rounding).
    c.targetSize[0] = float(target.getWidth());
    c.targetSize[1] = float(target.getHeight());
    c.reachMargin = std::ceil(farthest / reach) + 1.0f;
    // The walk along the rays starts where the stretch of the first column it stores began
    // (radial_rays.comp), a column's margin before it.
    const int32_t first = std::max(int32_t(c.exactRadius) - 2, 0);
    c.unread = first > 0 ? std::floor((float(first) - 0.5f) * c.lowEnd) - 1.0f : 0.0f;
    // Past reach / lowEnd no stretch touches the picture any more.
    const double lastDistance = std::min<double>(farthest, reach / c.lowEnd);
    auto alongRays = Media::ResourceBuffer::createForFullDraw(
        uint32_t(std::min<int64_t>(int64_t(std::ceil(reach)) + 1, side)), uint32_t(c.angles));
    FilterPass::draw(s.polar, *alongRays, &input, nullptr, c);
    auto means = Media::ResourceBuffer::createForFullDraw(
        uint32_t(std::min<int64_t>(int64_t(std::ceil(lastDistance)) + 2, side)), uint32_t(c.angles));
    FilterCompute::dispatchLines(s.rays, s.rayConstants, &c, {alongRays.get()}, {means.get()}, uint32_t(c.angles),
        kRaysPerGroup);
    alongRays.reset();
    FilterPass::draw(s.fromRays, target, means.get(), &input, c);
}

} // namespace

std::shared_ptr<BlurShaders> BlurFilter::makeCommonResource()
{
    return std::make_shared<BlurShaders>();
}

BlurFilter::BlurFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

BlurFilter::RadialGeometry BlurFilter::radialGeometry(uint32_t width, uint32_t height, float range, float x,
    float y, bool fixedSize)
{
    const float w = float(width), h = float(height);
    const float cx = w * 0.5f + x, cy = h * 0.5f + y;
    // How far a point at the picture's edge reaches outward.
    const float k = 100.0f / (100.0f - range);
    int64_t left = int64_t(cx - k * cx - 0.5f);
    int64_t top = int64_t(cy - k * cy - 0.5f);
    int64_t right = int64_t(cx - (cx - w) * k + 0.5f);
    int64_t bottom = int64_t(cy - (cy - h) * k + 0.5f);
    left = std::min<int64_t>(left, 0);
    top = std::min<int64_t>(top, 0);
    right = std::max<int64_t>(right, int64_t(w));
    bottom = std::max<int64_t>(bottom, int64_t(h));
    const int64_t gx = std::max(std::llabs(left), std::llabs(right - int64_t(w)));
    const int64_t gy = std::max(std::llabs(top), std::llabs(bottom - int64_t(h)));
    const double mx = double(std::min<int64_t>(gx, int64_t(w))), my = double(std::min<int64_t>(gy, int64_t(h)));
    const int32_t n = std::max(10, int32_t(std::sqrt(mx * mx + my * my)));
    RadialGeometry g{cx, cy, 0, 0, int64_t(w), int64_t(h), n, range * 0.01f / float(n), 0, 0};
    if (!fixedSize) {
        const int64_t limit = Media::ResourceBuffer::kMaxSide;
        right = std::min(right, left + limit);
        bottom = std::min(bottom, top + limit);
        g.left = left;
        g.top = top;
        g.right = right;
        g.bottom = bottom;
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
    centreOffset[0] += g.correctionX;
    centreOffset[1] += g.correctionY;
    auto target = Media::ResourceBuffer::createForFullDraw(uint32_t(right - left), uint32_t(bottom - top));
    // The stretch of a pixel at distance d is d x range percent long; nearer the centre
    // than exactRadius it is summed sample by sample.
    const float exactRadius = kShortestStretch / (range * 0.01f);
    float farthest = 0;
    for (const int64_t x : {left, right})
        for (const int64_t y : {top, bottom})
            farthest = std::max(farthest, std::hypot(float(x) - cx, float(y) - cy));
    if (n >= kRaySamples && exactRadius < farthest) {
        // Sample i lies at 1 - i x sampleStep of the pixel's distance; each stands for the
        // stretch of half a step to either side.
        const RayConstants constants{{cx, cy}, {float(left), float(top)}, n, sampleStep, 0, exactRadius,
            1.0f - (float(n) - 0.5f) * sampleStep, 1.0f + 0.5f * sampleStep,
            {float(input.getWidth()), float(input.getHeight())}, {}, 0, 0};
        blurAlongRays(shaders(), *target, input, constants, farthest);
        return target;
    }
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
