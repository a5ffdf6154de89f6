#include "effect/filter/MosaicFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"モザイク";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"サイズ", 12, 1, 2000, 1),
    };
    return table;
}

} // namespace

struct MosaicShaders {
    MosaicShaders() { blocks.loadEmbedded("mosaic.frag"); }
    Media::PixelShader blocks;
};

std::shared_ptr<MosaicShaders> MosaicFilter::makeCommonResource()
{
    return std::make_shared<MosaicShaders>();
}

MosaicFilter::MosaicFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr MosaicFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t a = roundedNumber(0, section);
    if (a < 2)
        return input;
    const int32_t w = int32_t(input->getWidth()), h = int32_t(input->getHeight());
    // The grid is shifted so that a block boundary runs through the middle of the picture;
    // one block more on each side holds the partly outside blocks, edge pixels repeated.
    const int32_t ox = (w % (2 * a)) / 2, oy = (h % (2 * a)) / 2;
    auto columns = FilterPass::newBuffer(w, h / a + 2);
    FilterPass::columnReduce(*columns, *input, a, oy - a);
    auto means = FilterPass::newBuffer(w / a + 2, h / a + 2);
    FilterPass::rowReduce(*means, *columns, a, ox - a);
    columns.reset();
    input.reset();
    const struct {
        float offset[2];
        float length;
        float pad;
    } constants{{float(a - ox), float(a - oy)}, float(a), 0};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(w), uint32_t(h));
    FilterPass::draw(shaders().blocks, *result, means.get(), nullptr, constants);
    return result;
}

const EffectKind MosaicFilter::kind{59, kName, &registerBuiltin<MosaicFilter>};

} // namespace Effect
