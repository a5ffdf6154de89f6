#include "effect/filter/GlowFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グロー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 40, 0, 500, 0.01),
        Items::number(u"拡散", 50, 0, 500, 1),
        Items::number(u"角度", 25, -3600, 3600, 0.01),
        Items::number(u"しきい値", 80, 0, 200, 0.1),
        Items::number(u"比率", 100, 0, 100, 0.1),
        Items::number(u"ぼかし", 1, 0, 50, 1),
        Items::select(u"形状", &ChoiceLists::glowShape(), 1),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"光成分のみ", false),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

GlowFilter::GlowFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind GlowFilter::kind{36, kName, &registerBuiltin<GlowFilter>};

} // namespace Effect
