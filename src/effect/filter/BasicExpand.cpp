#include "effect/filter/BasicExpand.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"領域拡張", kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicExpand::kind{77, u"領域拡張", &registerBuiltin<BasicExpand>};

} // namespace Effect
