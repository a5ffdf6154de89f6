/*
 * Recolours the pixels near one chosen colour towards another. The constructor hands the item
 * table to the base, and process reads it back for the section through the Item indices. Which
 * pixels count, and how strongly, comes from the chroma key filter's measures and weights, so both
 * filters select by the same rules. One shader draws the result into a new buffer, with a pixel
 * constant choosing how it obtains the weights.
 */
#include "effect/filter/ColorChangeFilter.h"

#include <algorithm>

#include "effect/filter/ChromaKeyFilter.h"
#include "effect/filter/ColorMath.h"
#include "effect/filter/KeyBorder.h"
#include "effect/filter/PixelConstantScope.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"特定色域変換";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"色相範囲", 16, 0, 256, 1),
        Items::number(u"彩度範囲", 96, 0, 256, 1),
        Items::number(u"境界補正", 1, 0, 8, 1),
        Items::colorOptional(u"変換前の色", 0x000000),
        Items::colorOptional(u"変換後の色", 0x000000),
        Items::check(u"色彩補正", false),
    };
    return table;
}

// Indices into itemTable, so the order here must follow its rows.
enum Item { kHueRange, kSaturationRange, kBorder, kBeforeColor, kAfterColor, kColorCorrection };

} // namespace

struct ColorChangeShaders {
    ColorChangeShaders() { change.loadEmbedded("color_change.frag"); }
    Media::PixelShader change;
};

std::shared_ptr<ColorChangeShaders> ColorChangeFilter::makeCommonResource()
{
    return std::make_shared<ColorChangeShaders>();
}

ColorChangeFilter::ColorChangeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

Media::ResourceBufferPtr ColorChangeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    FilterPass::Color before, after;
    // Both colours are optional; if either yields none, the picture passes through undrawn.
    if (!color(kBeforeColor, section, before) || !color(kAfterColor, section, after))
        return input;
    const int32_t border = roundedNumber(kBorder, section);
    const float hueRange = float(number(kHueRange, section)), saturationRange = float(number(kSaturationRange, section));
    const auto chroma = ChromaKeyFilter::registered();
    const ColorMath::Yuv a = ColorMath::toYuv(after), b = ColorMath::toYuv(before);
    const auto key = ChromaKeyFilter::keyMeasures(before, hueRange, saturationRange);
    const bool correction = checked(kColorCorrection);
    // Sixteen four-byte values, 64 bytes, in the order the shader expects. The floor of 0.001
    // keeps a black source colour from giving a luminance of zero. The reciprocal is that of the
    // border window's area: 1/9 for a border of 1, 1/289 for 8.
    const struct {
        float afterY, afterU, afterV;
        float beforeY, beforeU, beforeV;
        int32_t range;
        float divie;
        float correct;
        float keyH, keyS, lenH, lenS;
        float hueX, hueY;
        float pad;
    } constants{a.y, a.u, a.v, std::max(b.y, 0.001f), b.u, b.v, border,
        1.0f / float((2 * border + 1) * (2 * border + 1)), correction ? 1.0f : 0.0f, key.keyH, key.keyS, key.lenH,
        key.lenS, key.hueX, key.hueY, 0};
    const int32_t range = std::max(border, 0);
    const uint32_t correctionBit = correction ? KeyBorder::kCorrectionBit : 0;
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    // Without a border each pixel's weight is measured where it is applied.
    if (range == 0) {
        PixelConstantScope scope(KeyBorder::kMeasuredBit | correctionBit);
        FilterPass::draw(shaders().change, *result, input.get(), nullptr, constants);
        return result;
    }
    // The chroma key's keep weights (wide borders come corrected); the pass measures the rest
    // of its map from the pixel.
    auto weights = chroma->makeWeights(*input, before, hueRange, saturationRange, range);
    // Zero tells the pass that the map's borders are already corrected; the absent measured bit
    // sets this apart from the borderless case above.
    const int32_t sumRange = range > KeyBorder::kDirectBorder ? 0 : range;
    PixelConstantScope scope(uint32_t(sumRange) | correctionBit);
    FilterPass::draw(shaders().change, *result, input.get(), weights.get(), constants);
    return result;
}

const EffectKind ColorChangeFilter::kind{25, kName, &registerBuiltin<ColorChangeFilter>};

} // namespace Effect
