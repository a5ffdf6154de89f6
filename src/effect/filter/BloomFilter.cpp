#include "effect/filter/BloomFilter.h"

#include <algorithm>

#include "effect/filter/BokashiFilter.h"
#include "effect/filter/FilterCompute.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"発光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 500, 0.1),
        Items::number(u"拡散", 250, 10, 1000, 1),
        Items::number(u"しきい値", 80, 0, 200, 0.1),
        Items::number(u"拡散速度", 0, 0, 60, 1),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kLevel, kSpread, kThreshold, kSpeed, kColor, kFixed };

constexpr int kHalos = 4;
// Lines per work group of the down and across walks (their shaders' local sizes).
constexpr uint32_t kLinesPerGroup = 16;

} // namespace

struct BloomShaders {
    BloomShaders()
    {
        lit.loadEmbedded("bloom_lit.comp");
        down.loadEmbedded("bloom_down.comp");
        across.loadEmbedded("bloom_across.comp");
    }
    Media::ComputeShader lit, down, across;
    Media::ConstantBufferCommon downConstants{16 * 6};
    Media::ConstantBufferCommon acrossConstants{16 * 10};
};

std::shared_ptr<BloomShaders> BloomFilter::makeCommonResource()
{
    return std::make_shared<BloomShaders>();
}

BloomFilter::BloomFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr BloomFilter::addHalos(Media::ResourceBuffer& input, const LightPass& light, int32_t l,
    const int32_t (&radii)[4]) const
{
    BloomShaders& s = shaders();
    const uint32_t w = input.getWidth(), h = input.getHeight();
    // The object copied into the middle of the grown picture, the halos added onto it.
    auto result = input.createResized(w + 2 * uint32_t(l), h + 2 * uint32_t(l), l, l);
    const auto side = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, Media::ResourceBuffer::kMaxSide)); };
    struct {
        int32_t haloCount[4];
        int32_t haloRange[kHalos][4];
        float haloDivide[kHalos];
    } down{{kHalos, 0, 0, 0}, {}, {}};
    struct {
        int32_t size[4];
        int32_t haloOffset[kHalos][4];
        int32_t haloRange[kHalos][4];
        float haloDivide[kHalos];
    } across{{int32_t(result->getWidth()), int32_t(result->getHeight()), kHalos, 0}, {}, {}, {}};
    Media::ResourceBufferPtr halos[kHalos];
    for (int i = 0; i < kHalos; ++i) {
        // Each axis of a blur of radius r is a box of r - r / 2 and then one of r / 2.
        const int32_t r = radii[i], r1 = r - r / 2, r2 = r / 2;
        const float divide = 1.0f / (float(2 * r1 + 1) * float(2 * r2 + 1));
        // Not cleared: the walk down writes every row the walk across reads.
        halos[i] = FilterPass::newBufferForFullDraw(w, int64_t(h) + 2 * r);
        down.haloRange[i][0] = across.haloRange[i][0] = r1;
        down.haloRange[i][1] = across.haloRange[i][1] = r2;
        down.haloRange[i][2] = int32_t(halos[i]->getHeight());
        down.haloDivide[i] = across.haloDivide[i] = divide;
        // Placed as a whole halo of the blur's size would be: middle on the result's middle.
        across.haloOffset[i][0] = (side(int64_t(w) + 2 * r) - int32_t(result->getWidth())) / 2;
        across.haloOffset[i][1] = (int32_t(halos[i]->getHeight()) - int32_t(result->getHeight())) / 2;
    }
    // The lit rows of each column and of each group of columns (one group a work group of the
    // walks), which tell the walk down the rows it walks and the band it writes, and the walk
    // across where the halos can be lit.
    auto groupRows = FilterPass::newBufferForFullDraw((w + kLinesPerGroup - 1) / kLinesPerGroup, 1);
    auto columnRows = FilterPass::newBufferForFullDraw(w, 1);
    auto bright = FilterPass::extractLight(input, light.threshold, light.gain, light.color);
    FilterCompute::dispatchLines(s.lit, s.downConstants, &down, {bright.get()}, {groupRows.get(), columnRows.get()},
        w, kLinesPerGroup);
    FilterCompute::dispatchLines(s.down, s.downConstants, &down, {bright.get(), groupRows.get(), columnRows.get()},
        {halos[0].get(), halos[1].get(), halos[2].get(), halos[3].get()}, w, kLinesPerGroup);
    FilterCompute::dispatchLines(s.across, s.acrossConstants, &across,
        {halos[0].get(), halos[1].get(), halos[2].get(), halos[3].get(), groupRows.get()}, {result.get()},
        result->getHeight(), kLinesPerGroup);
    return result;
}

Media::ResourceBufferPtr BloomFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    // Up to full strength the gain grows as the strength, beyond it three times as fast.
    const float e = float(number(kLevel, section) / 100.0);
    const float gain = e <= 1.0f ? 1.25f * e : 1.25f * (e + 2.0f * (e - 1.0f));
    FilterPass::Color tint;
    const bool tinted = color(kColor, section, tint);
    const LightPass bright{float(number(kThreshold, section) / 100.0), gain, tinted ? &tint : nullptr};
    const int32_t l = roundedNumber(kSpread, section);
    const int32_t d = roundedNumber(kSpeed, section) + 50;
    int32_t radii[kHalos] = {l};
    for (int h = 1; h < kHalos; ++h)
        radii[h] = d * radii[h - 1] / 100;
    if (!checked(kFixed))
        return addHalos(*input, bright, l, radii);
    auto light = FilterPass::extractLight(*input, bright.threshold, gain, bright.color);
    // At a fixed size each halo keeps the picture's size, fading at its edges.
    auto result = FilterPass::duplicate(*input);
    input.reset();
    const auto& blur = *BokashiFilter::registered();
    for (int h = 0; h < kHalos; ++h) {
        auto copy = h < kHalos - 1 ? FilterPass::duplicate(*light) : std::move(light);
        auto blurred = blur.blur(std::move(copy), radii[h], 0.0f, BokashiFilter::kKeepTransparent);
        FilterPass::drawCentred(*result, *blurred, FilterPass::Blend::kAddColourOverAlpha);
    }
    return result;
}

const EffectKind BloomFilter::kind{37, kName, &registerBuiltin<BloomFilter>};

} // namespace Effect
