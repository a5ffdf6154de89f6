#include "effect/filter/FadeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"フェード";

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
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"切り替え効果", itemTable())
{
}

const EffectKind FadeFilter::kind{63, kName, &registerBuiltin<FadeFilter>};

} // namespace Effect
