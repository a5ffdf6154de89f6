#include "effect/filter/LineClipFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"角度", 0, -3600, 3600, 0.01),
        Items::number(u"ぼかし", 1, 0, 2000, 1),
        Items::number(u"幅", 0, -2000, 2000, 1),
    };
    return table;
}

} // namespace

LineClipFilter::LineClipFilter()
    : BuiltinEffect(u"斜めクリッピング", kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind LineClipFilter::kind{28, u"斜めクリッピング", &registerBuiltin<LineClipFilter>};

} // namespace Effect
