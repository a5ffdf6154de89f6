#include "effect/filter/DeinterlaceFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::select(u"解除方法", &ChoiceLists::deinterlaceMode(), 0),
    };
    return table;
}

} // namespace

DeinterlaceFilter::DeinterlaceFilter()
    : BuiltinEffect(u"インターレース解除", kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind DeinterlaceFilter::kind{57, u"インターレース解除", &registerBuiltin<DeinterlaceFilter>};

} // namespace Effect
