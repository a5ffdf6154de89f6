#include "effect/filter/FadeFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
    };
    return table;
}

} // namespace

FadeFilter::FadeFilter()
    : BuiltinEffect(u"フェード", kFilter, kVideo, 1, u"切り替え効果", itemTable())
{
}

const EffectKind FadeFilter::kind{63, u"フェード", &registerBuiltin<FadeFilter>};

} // namespace Effect
