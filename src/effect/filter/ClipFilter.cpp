#include "effect/filter/ClipFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"クリッピング";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"上", 0, 0, 4000, 1),
        Items::number(u"下", 0, 0, 4000, 1),
        Items::number(u"左", 0, 0, 4000, 1),
        Items::number(u"右", 0, 0, 4000, 1),
        Items::check(u"中心の位置を変更", false),
    };
    return table;
}

} // namespace

ClipFilter::ClipFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind ClipFilter::kind{27, kName, &registerBuiltin<ClipFilter>};

} // namespace Effect
