#include "effect/filter/ShapeFilter.h"

#include "effect/filter/BokashiFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シャープ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 800, 0.1),
        Items::number(u"範囲", 5, 0, 100, 1),
    };
    return table;
}

enum Item { kLevel, kRange };

} // namespace

struct ShapeFilterShaders {
    ShapeFilterShaders() { pass.loadEmbedded("sharpen.frag"); }
    Media::PixelShader pass;
};

std::shared_ptr<ShapeFilterShaders> ShapeFilter::makeCommonResource()
{
    return std::make_shared<ShapeFilterShaders>();
}

ShapeFilter::ShapeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr ShapeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    // Blurred with its edges repeated, so the border is not taken for an edge to sharpen.
    auto blurred = BokashiFilter::registered()->blur(FilterPass::duplicate(*input), roundedNumber(kRange, section), 0.0f,
        BokashiFilter::kKeepClamp);
    const struct {
        float level;
        float pad[3];
    } constants{float(number(kLevel, section) / 100.0), {}};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().pass, *result, input.get(), blurred.get(), constants);
    return result;
}

const EffectKind ShapeFilter::kind{55, kName, &registerBuiltin<ShapeFilter>};

} // namespace Effect
