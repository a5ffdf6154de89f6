#include "effect/filter/ShapeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シャープ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 800, 0.1),
        Items::number(u"範囲", 5, 0, 100, 1),
    };
    return table;
}

} // namespace

ShapeFilter::ShapeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind ShapeFilter::kind{55, kName, &registerBuiltin<ShapeFilter>};

} // namespace Effect
