#include "effect/filter/BlurDirectionFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 20, 0, 1000, 1),
        Items::number(u"角度", 50, -3600, 3600, 0.01),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BlurDirectionFilter::BlurDirectionFilter()
    : BuiltinEffect(u"方向ブラー", kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BlurDirectionFilter::kind{34, u"方向ブラー", &registerBuiltin<BlurDirectionFilter>};

} // namespace Effect
