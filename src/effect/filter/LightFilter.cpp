#include "effect/filter/LightFilter.h"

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

struct LightFilterShaders {
    LightFilterShaders()
    {
        outerH.loadEmbedded("light_outer_h.frag");
        outerV.loadEmbedded("light_outer_v.frag");
        innerH.loadEmbedded("light_inner_h.frag");
        innerV.loadEmbedded("light_inner_v.frag");
        backlightV.loadEmbedded("light_backlight_v.frag");
    }
    Media::PixelShader outerH, outerV, innerH, innerV, backlightV;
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
    const bool backlight = checked(kBacklight);
    FilterPass::Color rgb;
    color(kColor, section, rgb);
    struct {
        float color[4];
        int32_t range;
        float divide;
        float pad[2];
    } constants{{rgb[0], rgb[1], rgb[2], 1.0f}, f, 0, {}};
    const float box = 1.0f / float(2 * f + 1);
    const uint32_t w = input->getWidth(), h = input->getHeight();
    LightFilterShaders& s = shaders();
    if (inner > 0) {
        constants.divide = box;
        auto spread = FilterPass::newBuffer(w, h);
        FilterPass::draw(backlight ? s.backlightV : s.innerV, *spread, input.get(), nullptr, constants);
        constants.divide = (backlight ? inner : inner / 2) * box;
        FilterPass::draw(s.innerH, *input, spread.get(), nullptr, constants,
            FilterPass::Blend::kAddColourTimesDestinationAlpha);
    }
    if (outer <= 0)
        return input;
    constants.divide = box;
    auto down = FilterPass::newBuffer(w, int64_t(h) + 2 * f);
    FilterPass::draw(s.outerV, *down, input.get(), nullptr, constants);
    constants.divide = outer * box;
    auto glow = FilterPass::newBuffer(int64_t(w) + 2 * f, int64_t(h) + 2 * f);
    FilterPass::draw(s.outerH, *glow, down.get(), nullptr, constants);
    FilterPass::offsetCopy(*glow, *input, -f, -f, FilterPass::Blend::kOver);
    return glow;
}

const EffectKind LightFilter::kind{40, kName, &registerBuiltin<LightFilter>};

} // namespace Effect
