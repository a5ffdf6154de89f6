#include "effect/filter/MaskFilter.h"

#include "effect/filter/MaskRegion.h"

namespace Effect {

namespace {

// The mask region, then whether the mask keeps its own size.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = [] {
        std::vector<ItemDecl> rows = MaskRegion::itemRows(0.1);
        rows.push_back(Items::check(u"元のサイズに合わせる", false));
        return rows;
    }();
    return table;
}

} // namespace

MaskFilter::MaskFilter()
    : BuiltinEffect(u"マスク", kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind MaskFilter::kind{30, u"マスク", &registerBuiltin<MaskFilter>};

} // namespace Effect
