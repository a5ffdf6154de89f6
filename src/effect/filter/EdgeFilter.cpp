#include "effect/filter/EdgeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"エッジ抽出";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 1000, 0.1),
        Items::number(u"しきい値", 0, -100, 100, 0.01),
        Items::color(u"色", 0xffffff),
        Items::check(u"輝度エッジを抽出", true),
        Items::check(u"透明度エッジを抽出", false),
    };
    return table;
}

} // namespace

EdgeFilter::EdgeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

const EffectKind EdgeFilter::kind{49, kName, &registerBuiltin<EdgeFilter>};

} // namespace Effect
