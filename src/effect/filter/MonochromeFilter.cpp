#include "effect/filter/MonochromeFilter.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"単色化", kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind MonochromeFilter::kind{24, u"単色化", &registerBuiltin<MonochromeFilter>};

} // namespace Effect
