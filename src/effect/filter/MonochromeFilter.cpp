#include "effect/filter/MonochromeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"単色化";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::color(u"色", 0xffffff),
        Items::check(u"輝度を保持する", true),
    };
    return table;
}

} // namespace

MonochromeFilter::MonochromeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind MonochromeFilter::kind{24, kName, &registerBuiltin<MonochromeFilter>};

} // namespace Effect
