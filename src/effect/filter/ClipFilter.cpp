/*
 * Cuts margins off the four sides of a picture and lets the user drag each side by a point at its
 * middle. process does the cut and shifts the drawing centre to match. For editing, addAnchorItems
 * places the points and tags each with its index; a drag returns through anchorEvent to
 * onAnchorDrag, and dragHandle adds the movement to that side's margin. The tag indexes both the
 * list from handles and the drag table, so the two must keep the same order.
 */
#include "effect/filter/ClipFilter.h"

#include "anchor/AnchorControl.h"
#include "anchor/AnchorList.h"
#include "edit/Object.h"
#include "render/RenderSection.h"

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

// Indices into itemTable, so the order here must follow its rows.
enum Item { kTop, kBottom, kLeft, kRight, kRecentre };

} // namespace

ClipFilter::ClipFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

std::array<ClipFilter::Handle, 4> ClipFilter::handles(float width, float height)
{
    // Measured from the picture's centre with y downwards: at 200 x 100 the left point is at
    // (-100, 0) and the bottom one at (0, 50).
    return {{{kLeft, -width / 2, 0}, {kTop, 0, -height / 2}, {kRight, width / 2, 0}, {kBottom, 0, height / 2}}};
}

AnchorTarget ClipFilter::handleTarget(const Render::RenderSection& section)
{
    const SectionTime& t = section.sectionTime;
    AnchorTarget target{AnchorTarget::kWholeItem, t.count};
    // The last frame is tested first and takes the closing code, count. A frame exactly on the
    // start of a section takes that section's index, and any frame in between leaves the target at
    // the whole item.
    if (section.frame == section.end)
        target.code = t.count;
    else if (t.elapsed == 0)
        target.code = t.index;
    return target;
}

bool ClipFilter::dragHandle(size_t i, const AnchorTarget& target, double dx, double dy)
{
    // Per handle: which coordinate moves its margin, and in which direction.
    struct Drag {
        bool vertical;
        double sign;
    };
    static constexpr Drag kDrags[] = {{false, 1}, {true, 1}, {false, -1}, {true, -1}};
    if (i >= std::size(kDrags))
        return false;
    // Only the item is used, so the size does not matter.
    const Handle handle = handles(0, 0)[i];
    const Drag& drag = kDrags[i];
    // Dragging inwards enlarges a margin: the right point moved by -10 has sign -1 and adds 10.
    return table.number(handle.item).addValue(target, drag.sign * (drag.vertical ? dy : dx));
}

void ClipFilter::addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
    int32_t width, int32_t height)
{
    const AnchorTarget target = handleTarget(section);
    const Anchor::Matrix4 matrix = handleMatrix(section);
    const auto all = handles(float(width), float(height));
    for (size_t i = 0; i < all.size(); ++i) {
        const Anchor::Point3 point{all[i].x, all[i].y, 0};
        Anchor::AnchorItem& item
            = section.anchorList->addPoint<Anchor::kPoint10>(section.object, self, target.code, point, matrix, 0);
        item.transform = matrix;
        // Both positions start at the point itself, so the first drag is measured from there.
        item.position = item.lastPosition = {point[0], point[1], point[2], 1};
        item.tag = uint32_t(i);
    }
}

void ClipFilter::onAnchorDrag(Anchor::AnchorEvent& event)
{
    if (!event.control || !event.object)
        return;
    const Anchor::Vector4 moved = event.control->moveInScreen(event, event.position, event.transform, event.x, event.y);
    // Back from homogeneous coordinates; a zero w is taken as 1 to avoid dividing by it.
    const float w = moved[3] != 0 ? moved[3] : 1.0f;
    const Anchor::Vector4 now{moved[0] / w, moved[1] / w, moved[2] / w, 1};
    const AnchorTarget target{event.sectionCode, event.object->sectionCount()};
    // The last position advances only when the value took the change. Otherwise the movement is
    // kept and counts towards the next drag event.
    if (dragHandle(event.tag, target, double(now[0]) - double(event.lastPosition[0]),
            double(now[1]) - double(event.lastPosition[1])))
        event.lastPosition = now;
}

bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    if (event.event != Anchor::AnchorEvent::kDrag)
        return false;
    onAnchorDrag(event);
    return true;
}

Media::ResourceBufferPtr ClipFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t top = roundedNumber(kTop, section), bottom = roundedNumber(kBottom, section);
    const int32_t left = roundedNumber(kLeft, section), right = roundedNumber(kRight, section);
    if (top == 0 && bottom == 0 && left == 0 && right == 0)
        return input;
    const int64_t width = int64_t(input->getWidth()) - left - right;
    const int64_t height = int64_t(input->getHeight()) - top - bottom;
    // Margins that meet or overlap leave no picture: width 100 with 60 left and 40 right gives 0.
    // The 64-bit sums let the result go negative instead of wrapping.
    if (width <= 0 || height <= 0)
        return nullptr;
    auto result = FilterPass::newBuffer(width, height);
    result->copyRegion(*input, left, top, int32_t(width), int32_t(height));
    // Kept in place: the centre moves with the uneven part of the cut.
    if (!checked(kRecentre)) {
        // With 30 cut on the left and 10 on the right, the middle of what remains lies 10 pixels
        // right of the old one, so centreX drops by 10.
        section.state.centreX -= float(left - right) / 2.0f;
        section.state.centreY -= float(top - bottom) / 2.0f;
    }
    return result;
}

const EffectKind ClipFilter::kind{27, kName, &registerBuiltin<ClipFilter>};

} // namespace Effect
