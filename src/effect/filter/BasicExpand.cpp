#include "effect/filter/BasicExpand.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"領域拡張";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"上", 0, 0, 4000, 1),
        Items::number(u"下", 0, 0, 4000, 1),
        Items::number(u"左", 0, 0, 4000, 1),
        Items::number(u"右", 0, 0, 4000, 1),
        Items::check(u"塗りつぶし", false),
    };
    return table;
}

} // namespace

BasicExpand::BasicExpand()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicExpand::kind{77, kName, &registerBuiltin<BasicExpand>};

} // namespace Effect
