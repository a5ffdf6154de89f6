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

MosaicFilter::MosaicFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind MosaicFilter::kind{59, kName, &registerBuiltin<MosaicFilter>};

} // namespace Effect
