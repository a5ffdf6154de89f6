#include "effect/filter/ExpandedColorFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"拡張色設定";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"R", 255, 0, 255, 1),
        Items::number(u"G", 255, 0, 255, 1),
        Items::number(u"B", 255, 0, 255, 1),
        Items::group(0, 3),
    };
    return table;
}

} // namespace

ExpandedColorFilter::ExpandedColorFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind ExpandedColorFilter::kind{26, kName, &registerBuiltin<ExpandedColorFilter>};

} // namespace Effect
