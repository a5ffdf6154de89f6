#include "effect/filter/BlurDirectionFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"方向ブラー";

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
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BlurDirectionFilter::kind{34, kName, &registerBuiltin<BlurDirectionFilter>};

} // namespace Effect
