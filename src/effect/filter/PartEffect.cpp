#include "effect/filter/PartEffect.h"

#include "effect/filter/MaskRegion.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"部分フィルタ";

// The mask region.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = MaskRegion::itemRows(1);
    return table;
}

} // namespace

PartEffect::PartEffect()
    : BuiltinEffect(kName, kControl, kVideo, 1, u"", itemTable())
{
}

const EffectKind PartEffect::kind{16, kName, &registerBuiltin<PartEffect>};

} // namespace Effect
