/*
 * Multiplies the picture in place by the alpha of a mask image, or by the inverse of that alpha.
 * Values go from the item table through MaskRegion's read, make and place into one draw, while
 * preInputVideo requests the mask beforehand. Figure masks persist between draws in the cache held
 * beside the shader.
 */
#include "effect/filter/MaskFilter.h"

#include "effect/EffectItemMaskSelect.h"
#include "effect/filter/MaskRegion.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"マスク";

// The mask region, then whether the mask keeps its own size.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table
        = joinRows(MaskRegion::itemRows(0.1), {Items::check(u"元のサイズに合わせる", false)});
    return table;
}

// The fit check is the row joined on after the region rows, index 10, so a row added to MaskRegion
// must enter its enum too.
constexpr size_t kFitPicture = MaskRegion::kInvert + 1;

} // namespace

struct MaskFilterShaders {
    MaskFilterShaders() { coverage.loadEmbedded("mask.frag"); }
    Media::PixelShader coverage;
    MaskRegion::FigureCache figures;
};

std::shared_ptr<MaskFilterShaders> MaskFilter::makeCommonResource()
{
    return std::make_shared<MaskFilterShaders>();
}

MaskFilter::MaskFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(MaskRegion::kGroup);
}

void MaskFilter::preInputVideo(Render::RenderSection& section)
{
    MaskRegion::prepare(table.get<EffectItemMaskSelect>(MaskRegion::kMask), section);
}

Media::ResourceBufferPtr MaskFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const MaskRegion::Values values = MaskRegion::read(table, section);
    const bool fit = checked(kFitPicture);
    // Fitted to the picture, the aspect does not squeeze the mask.
    if (values.size < 1 || (!fit && values.empty())) {
        // An empty mask hides the whole picture, so inverted it hides nothing. Size 0 ends here
        // even when fitted, an aspect of 100 only when not fitted.
        if (!values.invert) {
            const float transparent[4] = {0, 0, 0, 0};
            input->clear(transparent);
        }
        return input;
    }
    const MaskRegion::Mask mask = MaskRegion::make(table.get<EffectItemMaskSelect>(MaskRegion::kMask), values, section,
        &shaders().figures);
    // A selection that gives no image leaves the picture uncut, inverted or not.
    if (!mask.image)
        return input;
    const float w = float(input->getWidth()), h = float(input->getHeight());
    // Fitting replaces only the mask's size; the offset and the turn still apply.
    const struct {
        MaskRegion::Placement placement;
        float pad[2];
    } constants{MaskRegion::place(values, w, h, fit ? w : mask.width, fit ? h : mask.height), {}};
    FilterPass::draw(shaders().coverage, *input, mask.image.get(), nullptr, constants,
        values.invert ? FilterPass::Blend::kInverseMask : FilterPass::Blend::kMultiplyBySourceAlpha,
        FilterPass::kLinearBorder);
    return input;
}

const EffectKind MaskFilter::kind{30, kName, &registerBuiltin<MaskFilter>};

} // namespace Effect
