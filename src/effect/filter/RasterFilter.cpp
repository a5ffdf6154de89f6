#include "effect/filter/RasterFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ラスター";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横幅", 100, 0, 2000, 1),
        Items::number(u"高さ", 100, 0, 2000, 1),
        Items::number(u"周期", 1, -40, 40, 0.01),
        Items::check(u"縦ラスター", false),
        Items::check(u"ランダム振幅", false),
    };
    return table;
}

} // namespace

RasterFilter::RasterFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

const EffectKind RasterFilter::kind{51, kName, &registerBuiltin<RasterFilter>};

} // namespace Effect
