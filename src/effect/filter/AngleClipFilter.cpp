#include "effect/filter/AngleClipFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"扇クリッピング";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"基準角", 0, -3600, 3600, 0.01),
        Items::number(u"範囲角", 90, -360, 360, 0.01),
        Items::number(u"ぼかし", 1, 0, 2000, 1),
        Items::check(u"基準角を中央にする", false),
    };
    return table;
}

} // namespace

AngleClipFilter::AngleClipFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind AngleClipFilter::kind{29, kName, &registerBuiltin<AngleClipFilter>};

} // namespace Effect
