#include "effect/filter/PolarFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"極座標変換";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心幅", 0, 0, 2000, 1),
        Items::number(u"拡大率", 100, 100, 800, 0.01),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"渦巻", 0, -8, 8, 0.001),
    };
    return table;
}

} // namespace

PolarFilter::PolarFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

const EffectKind PolarFilter::kind{52, kName, &registerBuiltin<PolarFilter>};

} // namespace Effect
