#include "effect/filter/LightFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ライト";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 300, 0.1),
        Items::number(u"拡散", 25, 0, 500, 1),
        Items::number(u"比率", 0, -100, 100, 0.1),
        Items::check(u"逆光", false),
        Items::color(u"色", 0xffffff),
    };
    return table;
}

} // namespace

LightFilter::LightFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind LightFilter::kind{40, kName, &registerBuiltin<LightFilter>};

} // namespace Effect
