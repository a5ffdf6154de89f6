#include "effect/filter/LightFilter.h"

#include <algorithm>

#include "effect/filter/BokashiFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ライト";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 300, 0.1),
        Items::number(u"拡散", 25, 0, 500, 1),
        Items::number(u"比率", 0, -100, 100, 0.1),
        Items::check(u"逆光", false),
        Items::color(u"色", 0xffffff),
    };
    return table;
}

enum Item { kLevel, kSpread, kRatio, kBacklight, kColor };

} // namespace

// The light inside and the glow around are both boxes of the object's alpha (of its
// transparency, from behind, which follows from the same box): one grown box, made on the
// running sums of the shared blur, serves both, and one pass draws the lit picture from it.
struct LightFilterShaders {
    LightFilterShaders()
    {
        inner.loadEmbedded("light_inner.frag");
        compose.loadEmbedded("light_compose.frag");
    }
    Media::PixelShader inner, compose;
};

std::shared_ptr<LightFilterShaders> LightFilter::makeCommonResource()
{
    return std::make_shared<LightFilterShaders>();
}

LightFilter::LightFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr LightFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float c = float(number(kLevel, section) / 100.0);
    const int32_t f = roundedNumber(kSpread, section);
    const float q = float(number(kRatio, section) / 100.0);
    // A positive ratio weakens the inner light, a negative one the glow around.
    const float inner = q > 0 ? (1 - q) * c : c;
    const float outer = q < 0 ? (1 + q) * c : c;
    if (inner <= 0 && outer <= 0)
        return input;
    const bool backlight = checked(kBacklight);
    FilterPass::Color rgb;
    color(kColor, section, rgb);
    const struct {
        float color[4];
        int32_t range;
        float inner, glow;
        int32_t backlight;
    } constants{{rgb[0], rgb[1], rgb[2], 1.0f}, f, inner > 0 ? (backlight ? inner : inner / 2) : 0.0f,
        std::max(outer, 0.0f), backlight ? 1 : 0};
    // The mean alpha over the square of side 2f + 1 ending at each pixel of the grown picture.
    const auto meanAlpha = BokashiFilter::registered()->blurOnce(input->clone(), uint32_t(std::max(f, 0)));
    LightFilterShaders& s = shaders();
    if (outer <= 0) {
        FilterPass::draw(s.inner, *input, meanAlpha.get(), nullptr, constants,
            FilterPass::Blend::kAddColourTimesDestinationAlpha);
        return input;
    }
    auto lit = Media::ResourceBuffer::createForFullDraw(meanAlpha->getWidth(), meanAlpha->getHeight());
    FilterPass::draw(s.compose, *lit, meanAlpha.get(), input.get(), constants);
    return lit;
}

const EffectKind LightFilter::kind{40, kName, &registerBuiltin<LightFilter>};

} // namespace Effect
