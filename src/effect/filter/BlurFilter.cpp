#include "effect/filter/BlurFilter.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"放射ブラー", kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BlurFilter::kind{33, u"放射ブラー", &registerBuiltin<BlurFilter>};

} // namespace Effect
