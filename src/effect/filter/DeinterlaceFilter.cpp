#include "effect/filter/DeinterlaceFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"インターレース解除";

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
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind DeinterlaceFilter::kind{57, kName, &registerBuiltin<DeinterlaceFilter>};

} // namespace Effect
