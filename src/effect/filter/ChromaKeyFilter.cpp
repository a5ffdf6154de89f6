#include "effect/filter/ChromaKeyFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"クロマキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"色相範囲", 16, 0, 256, 1),
        Items::number(u"彩度範囲", 96, 0, 256, 1),
        Items::number(u"境界補正", 1, 0, 8, 1),
        Items::colorOptional(u"基準色", 0x000000),
        Items::check(u"色彩補正", false),
        Items::check(u"透過補正", false),
    };
    return table;
}

} // namespace

ChromaKeyFilter::ChromaKeyFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

const EffectKind ChromaKeyFilter::kind{46, kName, &registerBuiltin<ChromaKeyFilter>};

} // namespace Effect
