#include "effect/filter/BasicMove.h"

#include "effect/EffectItemNumberGroup.h"
#include "effect/MovePosition.h"
#include "render/RenderSection.h"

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

void BasicMove::addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t,
    int32_t)
{
    // The frame was drawn with this offset in the placement already; each handle adds the
    // offset of its own frame to what is left, so none of them counts it twice.
    section.state.x -= float(number(kX, section));
    section.state.y -= float(number(kY, section));
    section.state.z -= float(number(kZ, section));
    addPointHandles(section, self);
}

Anchor::AnchorItem& BasicMove::addAnchorPoint(Anchor::AnchorList& list, const std::shared_ptr<Edit::Object>& object,
    const std::shared_ptr<EffectBase>& effect, int32_t sectionCode, const Anchor::Point3& point,
    const Anchor::Matrix4& matrix, uint32_t flags)
{
    // The handle stands for the whole object, as an output's point handle does.
    return list.addPoint<Anchor::kPoint36>(object, effect, sectionCode, point, matrix, flags);
}

Anchor::Matrix4 BasicMove::pointMatrix(Render::RenderSection& section, const Anchor::Point3& offset)
{
    // Where the object's origin is drawn with this offset: its drawing state with the offset
    // added and its centre at 0.
    OutputView moved = Render::RenderSection::getOutputView(section);
    moved.centreX = moved.centreY = moved.centreZ = 0;
    // The offset moves the object in the space around it, not turned or zoomed with the
    // object: the handle's point is the offset itself, placed from where the object stands
    // without it. A drag then changes X, Y and Z by what the cursor moved there.
    OutputView from = moved;
    from.rotationX = from.rotationY = from.rotationZ = 0;
    from.scaleX = from.scaleY = from.scaleZ = 1;
    moved.x += offset[0];
    moved.y += offset[1];
    moved.z += offset[2];
    return (section.getGroupTransform(from) * section.getGroupCameraTransform(moved)).rows();
}

const EffectKind BasicMove::kind{73, kName, &registerBuiltin<BasicMove>};

} // namespace Effect
