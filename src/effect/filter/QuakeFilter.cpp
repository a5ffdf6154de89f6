#include "effect/filter/QuakeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"振動";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 10, -500, 500, 1),
        Items::number(u"Y", 10, -500, 500, 1),
        Items::number(u"Z", 0, -500, 500, 1),
        Items::number(u"周期", 1, 1, 100, 1),
        Items::check(u"ランダムに強さを変える", true),
        Items::check(u"複雑に振動", false),
    };
    return table;
}

} // namespace

QuakeFilter::QuakeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"アニメーション効果", itemTable())
{
}

const EffectKind QuakeFilter::kind{66, kName, &registerBuiltin<QuakeFilter>};

} // namespace Effect
