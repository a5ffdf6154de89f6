#include "effect/filter/FlashFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"閃光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"X", 0, -2000, 2000, 0.1),
        Items::number(u"Y", 0, -2000, 2000, 0.1),
        Items::select(u"合成モード", &ChoiceLists::flashMode(), 0),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

FlashFilter::FlashFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind FlashFilter::kind{38, kName, &registerBuiltin<FlashFilter>};

} // namespace Effect
