#include "effect/filter/WipeFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ワイプ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
        Items::number(u"ぼかし", 2, 0, 100, 1),
        Items::select(u"ワイプの種類", &ChoiceLists::transitions(), 0),
        Items::check(u"縦横比固定", true),
        Items::check(u"反転(イン)", false),
        Items::check(u"反転(アウト)", false),
    };
    return table;
}

} // namespace

WipeFilter::WipeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"切り替え効果", itemTable())
{
}

const EffectKind WipeFilter::kind{64, kName, &registerBuiltin<WipeFilter>};

} // namespace Effect
