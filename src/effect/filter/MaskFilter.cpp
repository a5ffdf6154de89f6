#include "effect/filter/MaskFilter.h"

#include "effect/filter/MaskRegion.h"

namespace Effect {

namespace {

// The mask region, then whether the mask keeps its own size.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table
        = joinRows(MaskRegion::itemRows(0.1), {Items::check(u"元のサイズに合わせる", false)});
    return table;
}

} // namespace

MaskFilter::MaskFilter()
    : BuiltinEffect(u"マスク", kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind MaskFilter::kind{30, u"マスク", &registerBuiltin<MaskFilter>};

} // namespace Effect
