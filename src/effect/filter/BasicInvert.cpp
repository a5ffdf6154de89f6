#include "effect/filter/BasicInvert.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"反転";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"上下反転", false),
        Items::check(u"左右反転", false),
        Items::check(u"輝度反転", false),
        Items::check(u"色相反転", false),
        Items::check(u"透明度反転", false),
    };
    return table;
}

} // namespace

BasicInvert::BasicInvert()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicInvert::kind{78, kName, &registerBuiltin<BasicInvert>};

} // namespace Effect
