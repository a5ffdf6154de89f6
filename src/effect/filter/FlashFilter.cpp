#include "effect/filter/FlashFilter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "effect/ChoiceLists.h"
#include "effect/filter/BlurFilter.h"
#include "effect/filter/FilterCompute.h"
#include "effect/filter/PixelConstantScope.h"
#include "platform/gpu/GpuTypes.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"閃光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"X", 0, -2000, 2000, 0.1),
        Items::number(u"Y", 0, -2000, 2000, 0.1),
        Items::select(u"合成モード", &ChoiceLists::flashMode(), 0),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kLevel, kX, kY, kMode, kColor, kFixed };
enum Mode { kFront = 0, kBehind = 1, kLightOnly = 2 };

// How far the rays reach: the radial blur's range.
constexpr float kReach = 75.0f;
// From this many samples a pixel the rays are taken from sums along rays from the centre:
// each sample then weighs at most 1 / 256 of the pixel, so the mean over the stretch the
// samples cover differs from their sum by about that at an edge.
constexpr int32_t kRaySamples = 256;
// Pixels whose stretch of ray is shorter than this many pixels are summed sample by sample.
constexpr float kShortestStretch = 16.0f;
// Rays walked by one compute work group (the shader's local size).
constexpr uint32_t kRaysPerGroup = 16;

// The constants of the flash's passes (flash.glsl).
struct LightConstants {
    float center[2];
    float offset[2];
    int32_t sampleNum;
    float sampleStep;
    float keep;
    float exactRadius;
    float lowEnd, highEnd;
    int32_t inputOffset[2];
    float tint[3];
    float level;
};

// The constants of the walk along rays (flash_rays.comp).
struct RayConstants {
    float center[2];
    int32_t angles;
    int32_t pad;
};

} // namespace

struct FlashShaders {
    FlashShaders()
    {
        light.loadEmbedded("flash_light.frag");
        rays.loadEmbedded("flash_rays.comp");
        near.loadEmbedded("flash_near.frag");
    }
    Media::PixelShader light, near;
    Media::ComputeShader rays;
    Media::ConstantBufferCommon rayConstants{16};
};

namespace {

// The sums of the picture along rays from the centre outward, one row a ray and one texel a
// pixel of distance, the first row repeated at the end; kept in single precision, since a
// pixel's mean may be the difference of two sums.
Media::ResourceBufferPtr sumsAlongRays(FlashShaders& s, Media::ResourceBuffer& input, float cx, float cy)
{
    const float w = float(input.getWidth()), h = float(input.getHeight());
    // The picture reaches this far from the centre; a ray holds one texel a pixel of distance
    // and the rays lie at most a pixel apart there.
    float reach = 0;
    for (const float x : {0.0f, w})
        for (const float y : {0.0f, h})
            reach = std::max(reach, std::hypot(x - cx, y - cy));
    reach += 1.0f;
    const int64_t side = Media::ResourceBuffer::kMaxSide;
    const RayConstants c{{cx, cy},
        int32_t(std::clamp<int64_t>(int64_t(std::ceil(2.0 * std::numbers::pi * reach)), 16, side - 1)), 0};
    const auto length = uint32_t(std::min<int64_t>(int64_t(std::ceil(reach)) + 2, side));
    auto sums = Media::ResourceBuffer::createForFullDraw(length, uint32_t(c.angles + 1), Platform::GpuFormat::kRGBA32F);
    FilterCompute::dispatchLines(s.rays, s.rayConstants, &c, {&input}, {sums.get()}, uint32_t(c.angles + 1),
        kRaysPerGroup);
    return sums;
}

// A pass of the flash with the sums along rays bound as a storage image beside its target.
// Over the rectangles of the target given, or over all of it when none are.
void drawWithSums(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input,
    Media::ResourceBuffer& sums, const LightConstants& c, std::span<const Media::PixelRect> rects = {})
{
    auto& context = Media::Direct3DService::Get().context();
    auto lock = context.lock();
    context.setStorageImage(1, sums.getTexture());
    if (rects.empty())
        FilterPass::draw(shader, target, input, nullptr, c);
    else
        FilterPass::drawOver(shader, target, input, nullptr, c, rects);
    context.setStorageImage(1, nullptr);
}

} // namespace

std::shared_ptr<FlashShaders> FlashFilter::makeCommonResource()
{
    return std::make_shared<FlashShaders>();
}

FlashFilter::FlashFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

// The rays are the radial blur of the object (range 75 about X, Y), tinted and scaled by the
// strength, with the object drawn in front of or behind them. When the blur takes many
// samples a pixel, one pass writes every pixel of the grown picture from sums along rays,
// and a second finishes only the box around the object and the centre.
Media::ResourceBufferPtr FlashFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const auto g = BlurFilter::radialGeometry(input->getWidth(), input->getHeight(), kReach,
        float(number(kX, section)), float(number(kY, section)), checked(kFixed));
    section.state.centreX += g.correctionX;
    section.state.centreY += g.correctionY;
    const int64_t width = g.right - g.left, height = g.bottom - g.top;
    // Modes other than in front and behind draw the rays alone.
    int32_t mode = selected(kMode);
    if (mode != kFront && mode != kBehind)
        mode = kLightOnly;
    // Where the input's top-left corner lies in the light, negated.
    const int32_t o = FilterPass::rounded(double(int64_t(input->getWidth()) - width) * 0.5 - g.correctionX);
    const int32_t p = FilterPass::rounded(double(int64_t(input->getHeight()) - height) * 0.5 - g.correctionY);

    // Sample i lies at 1 - i x sampleStep of the pixel's distance; each stands for the
    // stretch of half a step to either side. Nearer the centre than exactRadius the stretch
    // is short and is summed sample by sample.
    const float n = float(g.samples);
    LightConstants c{{g.centerX, g.centerY}, {float(g.left), float(g.top)}, g.samples, g.sampleStep, 1.0f,
        kShortestStretch / (kReach * 0.01f), 1.0f - (n - 0.5f) * g.sampleStep, 1.0f + 0.5f * g.sampleStep, {o, p},
        {0, 0, 0}, 1.0f};
    float farthest = 0;
    for (const int64_t x : {g.left, g.right})
        for (const int64_t y : {g.top, g.bottom})
            farthest = std::max(farthest, std::hypot(float(x) - g.centerX, float(y) - g.centerY));
    const bool alongRays = g.samples >= kRaySamples && c.exactRadius < farthest;
    if (!alongRays)
        c.exactRadius = FLT_MAX;
    // With a colour the light takes it, keeping its alpha.
    FilterPass::Color tint;
    if (color(kColor, section, tint)) {
        c.keep = 0.0f;
        std::copy_n(tint.begin(), 3, c.tint);
    }
    c.level = std::min(float(number(kLevel, section) / 100.0), 1.0f);
    auto light = Media::ResourceBuffer::createForFullDraw(uint32_t(width), uint32_t(height));
    auto& s = shaders();
    // The box the second pass draws: the whole target when every pixel is summed sample by
    // sample. Otherwise the rays past the object hold nothing beyond a pixel's stretch,
    // outside the box around the object and the centre (with a margin for the sample
    // positions' truncation, a pixel of distance and the next ray): there the first pass needs
    // the sums at the stretch's near end alone, and inside it the second takes both ends,
    // composes the object and sums the pixels near the centre sample by sample.
    int64_t x0 = 0, y0 = 0, x1 = width, y1 = height;
    Media::ResourceBufferPtr sums;
    if (alongRays) {
        constexpr float kMargin = 4.0f;
        const float near = c.exactRadius + 1.0f;
        const float w = float(input->getWidth()), h = float(input->getHeight());
        x0 = int64_t(std::floor(std::min(-kMargin, g.centerX - near) - float(g.left))) - 1;
        y0 = int64_t(std::floor(std::min(-kMargin, g.centerY - near) - float(g.top))) - 1;
        x1 = int64_t(std::ceil(std::max(w + kMargin, g.centerX + near) - float(g.left))) + 1;
        y1 = int64_t(std::ceil(std::max(h + kMargin, g.centerY + near) - float(g.top))) + 1;
        x0 = std::clamp<int64_t>(x0, 0, width);
        y0 = std::clamp<int64_t>(y0, 0, height);
        x1 = std::clamp<int64_t>(x1, x0, width);
        y1 = std::clamp<int64_t>(y1, y0, height);
        sums = sumsAlongRays(s, *input, g.centerX, g.centerY);
    }
    // The first pass draws around the box (nothing when the box is all of the target, a
    // picture of fixed size), the second the box alone.
    const bool whole = x0 == 0 && y0 == 0 && x1 == width && y1 == height;
    const Media::PixelRect box[1] = {{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)}};
    if (sums && !whole)
        drawWithSums(
            s.light, *light, nullptr, *sums, c, FilterPass::bandsAround(box[0], int32_t(width), int32_t(height)));
    {
        // The composition is the pass's pixel constant: the other modes compile away.
        PixelConstantScope scope{uint32_t(mode)};
        // Without sums the pass reads none, but its image slot takes one.
        if (!sums)
            sums = Media::ResourceBuffer::createForFullDraw(1, 1, Platform::GpuFormat::kRGBA32F);
        drawWithSums(s.near, *light, input.get(), *sums, c, whole ? std::span<const Media::PixelRect>() : box);
    }
    return light;
}

const EffectKind FlashFilter::kind{38, kName, &registerBuiltin<FlashFilter>};

} // namespace Effect
