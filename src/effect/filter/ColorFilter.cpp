#include "effect/filter/ColorFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"色調補正";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"明るさ", 100, 0, 200, 0.01),
        Items::number(u"コントラスト", 100, 0, 200, 0.01),
        Items::number(u"色相", 0, -3600, 3600, 0.01),
        Items::number(u"輝度", 100, 0, 200, 0.01),
        Items::number(u"彩度", 100, 0, 200, 0.01),
        Items::check(u"飽和する", true),
    };
    return table;
}

} // namespace

ColorFilter::ColorFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind ColorFilter::kind{22, kName, &registerBuiltin<ColorFilter>};

} // namespace Effect
