#include "effect/filter/ColorKeyFilter.h"

#include "effect/filter/ColorMath.h"
#include "effect/filter/KeyBorder.h"
#include <algorithm>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"カラーキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"輝度範囲", 400, 0, 4096, 1),
        Items::number(u"色差範囲", 400, 0, 4096, 1),
        Items::number(u"境界補正", 1, 0, 80, 1),
        Items::colorOptional(u"基準色", 0x000000),
    };
    return table;
}

enum Item { kLumaRange, kChromaRange, kBorder, kKeyColor };

} // namespace

struct ColorKeyShaders {
    ColorKeyShaders()
    {
        single.loadEmbedded("color_key.frag");
        mask.loadEmbedded("color_key_mask.frag");
        packedMask.loadEmbedded("color_key_mask_packed.frag");
        borderSum.loadEmbedded("color_key_border_sum.frag");
    }
    Media::PixelShader single, mask, packedMask, borderSum;
    // A border of 80 would read 25921 texels per pixel: wide ones are summed in two passes.
    KeyBorder::Shaders sums;
};

std::shared_ptr<ColorKeyShaders> ColorKeyFilter::makeCommonResource()
{
    return std::make_shared<ColorKeyShaders>();
}

ColorKeyFilter::ColorKeyFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

Media::ResourceBufferPtr ColorKeyFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const EffectItemColor& item = table.color(kKeyColor);
    if (item.unspecified)
        return input;
    // The key is the item's own colour: a picked colour is never overridden.
    const ColorMath::Yuv key = ColorMath::toYuv(item.toColorF());
    const int32_t b = roundedNumber(kBorder, section);
    const float luma = float(number(kLumaRange, section) / 4096.0);
    const float chroma = float(number(kChromaRange, section) / 4096.0);
    const struct {
        float key[3];
        int32_t range;
        float len[3];
        float divie;
    } constants{{key.y, key.u, key.v}, b, {luma, chroma, chroma}, 1.0f / float((2 * b + 1) * (2 * b + 1))};
    // The mask: 0 or 1, packed for narrow borders, else one float channel to be summed.
    ColorKeyShaders& s = shaders();
    const uint32_t w = input->getWidth(), h = input->getHeight();
    // Without a border the mask is applied where it is measured.
    if (b <= 0) {
        auto result = Media::ResourceBuffer::createForFullDraw(w, h);
        FilterPass::draw(s.single, *result, input.get(), nullptr, constants);
        return result;
    }
    if (b <= KeyBorder::kDirectBorder) {
        auto mask = KeyBorder::newPackedWeights(w, h);
        FilterPass::draw(s.packedMask, *mask, input.get(), nullptr, constants);
        return KeyBorder::multiply(s.sums, *input, *mask, b);
    }
    auto mask = KeyBorder::newWeights(w, h);
    FilterPass::draw(s.mask, *mask, input.get(), nullptr, constants);
    auto sums = KeyBorder::sums(s.sums, *mask, b);
    FilterPass::draw(s.borderSum, *input, mask.get(), sums.get(), constants, FilterPass::Blend::kMultiplyBySourceAlpha);
    return input;
}

const EffectKind ColorKeyFilter::kind{48, kName, &registerBuiltin<ColorKeyFilter>};

} // namespace Effect
