#include "effect/filter/ColorShiftFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"色ずれ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"ずれ幅", 5, 0, 2000, 0.1),
        Items::number(u"角度", 90, -3600, 3600, 0.01),
        Items::number(u"強さ", 100, 0, 100, 1),
        Items::select(u"色ずれの種類", &ChoiceLists::colorShiftType(), 0),
    };
    return table;
}

} // namespace

ColorShiftFilter::ColorShiftFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind ColorShiftFilter::kind{41, kName, &registerBuiltin<ColorShiftFilter>};

} // namespace Effect
