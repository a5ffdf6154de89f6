#include "effect/filter/LuminanceKeyFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ルミナンスキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"基準輝度", 2048, -4096, 8192, 1),
        Items::number(u"輝度範囲", 512, 0, 4096, 1),
        Items::select(u"モード", &ChoiceLists::luminanceKeyMode(), 0),
    };
    return table;
}

} // namespace

LuminanceKeyFilter::LuminanceKeyFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

const EffectKind LuminanceKeyFilter::kind{47, kName, &registerBuiltin<LuminanceKeyFilter>};

} // namespace Effect
