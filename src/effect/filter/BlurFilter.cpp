#include "effect/filter/BlurFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"放射ブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 20, 0, 80, 0.01),
        Items::number(u"X", 0, -2000, 2000, 0.1),
        Items::number(u"Y", 0, -2000, 2000, 0.1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BlurFilter::BlurFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BlurFilter::kind{33, kName, &registerBuiltin<BlurFilter>};

} // namespace Effect
