#include "effect/filter/NoiseReductionFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ノイズ除去";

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
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind NoiseReductionFilter::kind{56, kName, &registerBuiltin<NoiseReductionFilter>};

} // namespace Effect
