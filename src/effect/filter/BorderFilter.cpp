#include "effect/filter/BorderFilter.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"縁取り";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"サイズ", 5, 0, 500, 1),
        Items::number(u"ぼかし", 5, 0, 100, 1),
        Items::color(u"縁色", 0xffffff),
        Items::file(u"パターン画像", &FileFilters::image()),
    };
    return table;
}

} // namespace

BorderFilter::BorderFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

const EffectKind BorderFilter::kind{42, kName, &registerBuiltin<BorderFilter>};

} // namespace Effect
