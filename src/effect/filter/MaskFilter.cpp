#include "effect/filter/MaskFilter.h"

#include "effect/filter/MaskRegion.h"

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

} // namespace

MaskFilter::MaskFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind MaskFilter::kind{30, kName, &registerBuiltin<MaskFilter>};

} // namespace Effect
