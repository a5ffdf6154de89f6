#include "effect/filter/ColorChangeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"特定色域変換";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"色相範囲", 16, 0, 256, 1),
        Items::number(u"彩度範囲", 96, 0, 256, 1),
        Items::number(u"境界補正", 1, 0, 8, 1),
        Items::colorOptional(u"変換前の色", 0x000000),
        Items::colorOptional(u"変換後の色", 0x000000),
        Items::check(u"色彩補正", false),
    };
    return table;
}

} // namespace

ColorChangeFilter::ColorChangeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind ColorChangeFilter::kind{25, kName, &registerBuiltin<ColorChangeFilter>};

} // namespace Effect
