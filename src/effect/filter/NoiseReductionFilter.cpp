#include "effect/filter/NoiseReductionFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"範囲", 2, 1, 8, 1),
        Items::number(u"しきい値", 20, 0, 200, 1),
    };
    return table;
}

} // namespace

NoiseReductionFilter::NoiseReductionFilter()
    : BuiltinEffect(u"ノイズ除去", kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind NoiseReductionFilter::kind{56, u"ノイズ除去", &registerBuiltin<NoiseReductionFilter>};

} // namespace Effect
