#include "effect/filter/ColorKeyFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"カラーキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"輝度範囲", 400, 0, 4096, 1),
        Items::number(u"色差範囲", 400, 0, 4096, 1),
        Items::number(u"境界補正", 1, 0, 80, 1),
        Items::colorOptional(u"基準色", 0x000000),
    };
    return table;
}

} // namespace

ColorKeyFilter::ColorKeyFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

const EffectKind ColorKeyFilter::kind{48, kName, &registerBuiltin<ColorKeyFilter>};

} // namespace Effect
