#include "effect/filter/BorderBlurFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"境界ぼかし";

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
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BorderBlurFilter::kind{35, kName, &registerBuiltin<BorderBlurFilter>};

} // namespace Effect
