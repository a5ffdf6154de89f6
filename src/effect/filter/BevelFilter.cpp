#include "effect/filter/BevelFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"凸エッジ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"幅", 4, 0, 100, 1),
        Items::number(u"高さ", 1, 0, 3, 0.01),
        Items::number(u"角度", 45, -3600, 3600, 0.01),
    };
    return table;
}

} // namespace

BevelFilter::BevelFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

const EffectKind BevelFilter::kind{45, kName, &registerBuiltin<BevelFilter>};

} // namespace Effect
