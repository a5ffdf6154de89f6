#include "effect/object/FigureLoad.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"図形";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::figure(u"図形の種類")),
        Items::number(u"サイズ", 100, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"ライン幅", 4000, 0, 4000, 1),
        Items::color(u"色", 0xffffff),
        Items::check(u"角を丸くする", false),
    };
    return table;
}

} // namespace

FigureLoad::FigureLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind FigureLoad::kind{6, kName, &registerBuiltin<FigureLoad>};

} // namespace Effect
