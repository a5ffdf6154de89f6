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

enum Item { kHueRange, kSaturationRange, kBorder, kBeforeColor, kAfterColor, kColorCorrection };

} // namespace

struct ColorChangeShaders {
    ColorChangeShaders()
    {
        change.loadEmbedded("color_change.frag");
        changeBorder.loadEmbedded("color_change_border.frag");
    }
    Media::PixelShader change, changeBorder;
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
    if (!color(kBeforeColor, section, before) || !color(kAfterColor, section, after))
        return input;
    const int32_t border = roundedNumber(kBorder, section);
    const auto chroma = ChromaKeyFilter::registered();
    auto map = chroma->makeKeyMap(*input, before, float(number(kHueRange, section)),
        float(number(kSaturationRange, section)), border, false, false);
    const ColorMath::Yuv a = ColorMath::toYuv(after), b = ColorMath::toYuv(before);
    const struct {
        float afterY, afterU, afterV;
        float beforeY, beforeU, beforeV;
        int32_t range;
        float divie;
        float correct;
        float pad[3];
    } constants{a.y, a.u, a.v, std::max(b.y, 0.001f), b.u, b.v, border,
        1.0f / float((2 * border + 1) * (2 * border + 1)), checked(kColorCorrection) ? 1.0f : 0.0f, {}};
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    ColorChangeShaders& s = shaders();
    Media::PixelShader* change = border < 1 ? &s.change : &s.changeBorder;
    if (border > KeyBorder::kDirectBorder) {
        map = chroma->correctBorder(std::move(map), border);
        change = &s.change;
    }
    PixelConstantScope scope(uint32_t(change == &s.changeBorder ? border : 0));
    FilterPass::draw(*change, *result, input.get(), map.get(), constants, FilterPass::Blend::kCopy,
        FilterPass::kLinearBorder);
    return result;
}

const EffectKind ColorChangeFilter::kind{25, kName, &registerBuiltin<ColorChangeFilter>};

} // namespace Effect
