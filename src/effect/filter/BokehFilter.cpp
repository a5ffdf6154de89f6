#include "effect/filter/BokehFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"レンズブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"光の強さ", 32, 0, 60, 0.1),
        Items::select(u"形状", &ChoiceLists::figures(), 1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BokehFilter::BokehFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BokehFilter::kind{32, kName, &registerBuiltin<BokehFilter>};

} // namespace Effect
