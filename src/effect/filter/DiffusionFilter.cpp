/*
 * Blurs a copy of the picture, then blends it through a shader over the original. The blur runs
 * first because its output size, which may exceed the input's, sets the size of the result. The
 * original is then copied to the middle, and the diffusion pass draws over it.
 */
#include "effect/filter/DiffusionFilter.h"

#include "effect/filter/BokashiFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"拡散光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 100, 0.1),
        Items::number(u"拡散", 12, 0, 500, 1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kLevel, kSpread, kFixed };

} // namespace

struct DiffusionShaders {
    DiffusionShaders() { diffuse.loadEmbedded("diffusion.frag"); }
    Media::PixelShader diffuse;
};

std::shared_ptr<DiffusionShaders> DiffusionFilter::makeCommonResource()
{
    return std::make_shared<DiffusionShaders>();
}

DiffusionFilter::DiffusionFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr DiffusionFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t mode = checked(kFixed) ? BokashiFilter::kKeepTransparent : BokashiFilter::kGrow;
    // The blur gets a duplicate because the original is still read twice below.
    auto blurred = BokashiFilter::registered()->blur(FilterPass::duplicate(*input), roundedNumber(kSpread, section),
        0.0f, mode);
    const int32_t w = int32_t(input->getWidth()), h = int32_t(input->getHeight());
    const int32_t bw = int32_t(blurred->getWidth()), bh = int32_t(blurred->getHeight());
    auto result = FilterPass::newBuffer(bw, bh);
    // Centres the original: 100 wide in a blurred 124 gives -12. The shader's offset below comes
    // to the same value, also for odd differences, since integer division truncates towards zero.
    FilterPass::offsetCopy(*result, *input, -((bw - w) / 2), -((bh - h) / 2));
    const struct {
        int32_t offset[2];
        float level;
        float pad;
    } constants{{(w - bw) / 2, (h - bh) / 2}, float(number(kLevel, section) / 100.0), 0};
    FilterPass::draw(shaders().diffuse, *result, blurred.get(), input.get(), constants, FilterPass::Blend::kOver);
    return result;
}

const EffectKind DiffusionFilter::kind{39, kName, &registerBuiltin<DiffusionFilter>};

} // namespace Effect
