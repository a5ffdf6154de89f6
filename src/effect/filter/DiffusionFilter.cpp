#include "effect/filter/DiffusionFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"拡散光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 100, 0.1),
        Items::number(u"拡散", 12, 0, 500, 1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

DiffusionFilter::DiffusionFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind DiffusionFilter::kind{39, kName, &registerBuiltin<DiffusionFilter>};

} // namespace Effect
