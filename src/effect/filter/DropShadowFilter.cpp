#include "effect/filter/DropShadowFilter.h"

#include <algorithm>
#include <cstdlib>

#include "effect/filter/BokashiFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ドロップシャドウ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", -40, -1000, 1000, 1),
        Items::number(u"Y", 24, -1000, 1000, 1),
        Items::number(u"濃さ", 40, 0, 100, 0.1),
        Items::number(u"拡散", 10, 0, 500, 1),
        Items::color(u"影色", 0x000000),
        Items::check(u"影を別オブジェクトで描画", false),
    };
    return table;
}

enum Item { kX, kY, kDensity, kSpread, kColor, kSeparate };

} // namespace

// The shadow colour pass, and the pass drawing the object over its shadow: the image shader
// set has no slot for them.
struct DropShadowFilterShaders {
    DropShadowFilterShaders()
    {
        shadow.loadEmbedded("shadow_color.frag");
        over.loadEmbedded("shadow_over.frag");
    }
    Media::PixelShader shadow;
    Media::PixelShader over;
};

std::shared_ptr<DropShadowFilterShaders> DropShadowFilter::makeCommonResource()
{
    return std::make_shared<DropShadowFilterShaders>();
}

DropShadowFilter::DropShadowFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

Media::ResourceBufferPtr DropShadowFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    FilterPass::Color c{0, 0, 0, 1};
    color(kColor, section, c);
    const float density = float(number(kDensity, section) / 100.0);
    const FilterPass::Color shadowColor{c[0] * density, c[1] * density, c[2] * density, density};
    // The colour pass writes every pixel.
    auto shadow = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().shadow, *shadow, input.get(), nullptr, shadowColor);
    const int32_t g = roundedNumber(kSpread, section);
    if (g > 0)
        shadow = BokashiFilter::registered()->blur(std::move(shadow), g, 0.0f, BokashiFilter::kGrow);
    const int32_t dx = roundedNumber(kX, section), dy = roundedNumber(kY, section);
    if (checked(kSeparate)) {
        // Drawn before the object, with its placement moved by the offset; later filters
        // of the object do not see it.
        struct Restore {
            Effect::OutputView& state;
            const float x, y;
            ~Restore()
            {
                state.x = x;
                state.y = y;
            }
        } restore{section.state, section.state.x, section.state.y};
        section.state.x += float(dx);
        section.state.y += float(dy);
        section.outputVideo(shadow.get());
        return input;
    }
    const int64_t width = int64_t(std::abs(dx)) + shadow->getWidth(), height = int64_t(std::abs(dy)) + shadow->getHeight();
    const int32_t sx = std::max(dx, 0), sy = std::max(dy, 0);
    const struct {
        int32_t shadowOffset[2];
        int32_t objectOffset[2];
    } offsets{{-sx, -sy}, {-sx + dx - g, -sy + dy - g}};
    Media::ResourceBufferPtr result;
    if (input->hasTexture() && shadow->hasTexture()) {
        // The joint pass writes every pixel, transparent where neither picture reaches.
        result = Media::ResourceBuffer::createForFullDraw(uint32_t(width), uint32_t(height));
        FilterPass::draw(shaders().over, *result, shadow.get(), input.get(), offsets);
    } else {
        result = FilterPass::newBuffer(width, height);
    }
    // The picture grew unevenly by the offset: the object keeps its place on the screen.
    section.state.centreX -= float(dx) * 0.5f;
    section.state.centreY -= float(dy) * 0.5f;
    return result;
}

const EffectKind DropShadowFilter::kind{44, kName, &registerBuiltin<DropShadowFilter>};

} // namespace Effect
