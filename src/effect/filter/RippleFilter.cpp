#include "effect/filter/RippleFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"波紋";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"幅", 30, 1, 400, 0.1),
        Items::number(u"高さ", 15, -400, 400, 0.1),
        Items::number(u"速度", 150, -2000, 2000, 0.1),
        Items::integer(u"波紋数", 0, 0, 100),
        Items::integer(u"波紋間隔", 0, 0, 100),
        Items::integer(u"増幅減衰回数", 0, -100, 100),
    };
    return table;
}

} // namespace

RippleFilter::RippleFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

const EffectKind RippleFilter::kind{50, kName, &registerBuiltin<RippleFilter>};

} // namespace Effect
