#include "effect/filter/BloomFilter.h"

#include "effect/filter/BokashiFilter.h"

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

} // namespace

BloomFilter::BloomFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr BloomFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    // Up to full strength the gain grows as the strength, beyond it three times as fast.
    const float e = float(number(kLevel, section) / 100.0);
    const float gain = e <= 1.0f ? 1.25f * e : 1.25f * (e + 2.0f * (e - 1.0f));
    FilterPass::Color tint;
    const bool tinted = color(kColor, section, tint);
    auto light = FilterPass::extractLight(*input, float(number(kThreshold, section) / 100.0), gain,
        tinted ? &tint : nullptr);
    const int32_t l = roundedNumber(kSpread, section);
    const bool fixed = checked(kFixed);
    Media::ResourceBufferPtr result;
    if (fixed) {
        result = FilterPass::duplicate(*input);
    } else {
        result = FilterPass::newBuffer(int64_t(input->getWidth()) + 2 * l, int64_t(input->getHeight()) + 2 * l);
        FilterPass::offsetCopy(*result, *input, -l, -l);
    }
    input.reset();
    const int32_t d = roundedNumber(kSpeed, section) + 50;
    int32_t radius = l;
    const auto& blur = *BokashiFilter::registered();
    for (int layer = 0; layer < 4; ++layer) {
        auto copy = layer < 3 ? FilterPass::duplicate(*light) : std::move(light);
        auto blurred = blur.blur(std::move(copy), radius, 0.0f, fixed ? BokashiFilter::kKeepTransparent : BokashiFilter::kGrow);
        // A layer larger than the result (a growing spread) is cropped to it, centred.
        FilterPass::drawCentred(*result, *blurred, FilterPass::Blend::kAddColourOverAlpha);
        radius = d * radius / 100;
    }
    return result;
}

const EffectKind BloomFilter::kind{37, kName, &registerBuiltin<BloomFilter>};

} // namespace Effect
