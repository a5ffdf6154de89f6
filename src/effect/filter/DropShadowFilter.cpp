#include "effect/filter/DropShadowFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ドロップシャドウ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", -40, -1000, 1000, 1),
        Items::number(u"Y", 24, -1000, 1000, 1),
        Items::number(u"濃さ", 40, 0, 100, 0.1),
        Items::number(u"拡散", 10, 0, 500, 1),
        Items::color(u"影色", 0x000000),
        Items::check(u"影を別オブジェクトで描画", false),
    };
    return table;
}

} // namespace

DropShadowFilter::DropShadowFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

const EffectKind DropShadowFilter::kind{44, kName, &registerBuiltin<DropShadowFilter>};

} // namespace Effect
