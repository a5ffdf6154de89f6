#include "effect/filter/BorderBlurFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::check(u"透明度の境界をぼかす", false),
    };
    return table;
}

} // namespace

BorderBlurFilter::BorderBlurFilter()
    : BuiltinEffect(u"境界ぼかし", kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BorderBlurFilter::kind{35, u"境界ぼかし", &registerBuiltin<BorderBlurFilter>};

} // namespace Effect
