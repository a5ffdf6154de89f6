#include "effect/filter/PartEffect.h"

#include "effect/filter/MaskRegion.h"

namespace Effect {

namespace {

// The mask region.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = MaskRegion::itemRows(1);
    return table;
}

} // namespace

PartEffect::PartEffect()
    : BuiltinEffect(u"部分フィルタ", kControl, kVideo, 1, u"", itemTable())
{
}

const EffectKind PartEffect::kind{16, u"部分フィルタ", &registerBuiltin<PartEffect>};

} // namespace Effect
