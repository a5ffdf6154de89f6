#include "effect/filter/BasicMove.h"

#include "effect/EffectItemNumberGroup.h"
#include "effect/MovePosition.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"座標";

// Nothing but the position it adds to the object's.
std::span<const ItemDecl> itemTable() { return MovePosition::kRows; }

enum Item { kX, kY, kZ, kGroup };

} // namespace

BasicMove::BasicMove()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

Media::ResourceBufferPtr BasicMove::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    section.state.x += float(number(kX, section));
    section.state.y += float(number(kY, section));
    section.state.z += float(number(kZ, section));
    return input;
}

const EffectKind BasicMove::kind{73, kName, &registerBuiltin<BasicMove>};

} // namespace Effect
