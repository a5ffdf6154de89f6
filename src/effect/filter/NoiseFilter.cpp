#include "effect/filter/NoiseFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ノイズ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 200, 0.1),
        Items::number(u"速度X", 0, -800, 800, 0.1),
        Items::number(u"速度Y", 0, -800, 800, 0.1),
        Items::number(u"変化速度", 0, 0, 800, 0.1),
        Items::number(u"周期X", 1, 0, 100, 0.01),
        Items::number(u"周期Y", 1, 0, 100, 0.01),
        Items::number(u"しきい値", 0, 0, 100, 0.1),
        Items::integer(u"シード", 0, 0, 100),
        Items::select(u"合成モード", &ChoiceLists::noiseMode(), 0),
        Items::select(u"ノイズの種類", &ChoiceLists::noiseType(), 0),
    };
    return table;
}

} // namespace

NoiseFilter::NoiseFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind NoiseFilter::kind{58, kName, &registerBuiltin<NoiseFilter>};

} // namespace Effect
