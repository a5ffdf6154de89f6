#include "effect/filter/BokashiFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ぼかし";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"光の強さ", 0, 0, 60, 0.1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BokashiFilter::BokashiFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

const EffectKind BokashiFilter::kind{31, kName, &registerBuiltin<BokashiFilter>};

} // namespace Effect
