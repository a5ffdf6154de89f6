#include "effect/MoveEffect.h"

#include <algorithm>
#include <cmath>

#include "anchor/AnchorControl.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "render/RenderSection.h"
#include "system/Config.h"

namespace Effect {

namespace {

constexpr uint32_t kFlatObjectFlags = 0x6010000, kSpatialObjectFlags = 0x10000;
constexpr uint32_t kFlatSectionFlags = 0x2080000, kSpatialSectionFlags = 0x80000;
constexpr float kSnapDistance = 8.0f;

float length3(const Anchor::Vector4& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

OutputView MoveEffect::getOutputView(Render::RenderSection& section)
{
    OutputView view = section.state;
    const std::vector<EffectItemNumber*> items = coordinates();
    float* axes[3] = {&view.x, &view.y, &view.z};
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        *axes[i] += float(items[i]->getCurrentValue(section));
    return view;
}

MoveEffect::Placement MoveEffect::placementAt(Render::RenderSection& section) const
{
    // An object that drew itself (off-screen into a frame-sized picture, a control) has its
    // handle on that picture's origin. Any other object's handles stand where the object
    // stands (moved by its filters, under its group and camera), also when they are shown at
    // its centre.
    OutputView view = Render::RenderSection::getOutputView(section);
    if (section.drawn)
        view.x = view.y = view.z = 0;
    Placement at;
    at.position = {view.x, view.y, view.z};
    Render::RowMatrix parent = section.getGroupCameraTransform(view);
    if (const Render::ScopeRecord* group = section.findGroupScope(view))
        parent = group->world * parent;
    at.parent = parent.rows();
    at.object = section.getGroupCameraMatrix(view).rows();
    return at;
}

void MoveEffect::addObjectHandle(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
    int32_t code, const Placement& at, bool rectangle, int32_t width, int32_t height, uint32_t flags)
{
    Anchor::AnchorList& list = *section.anchorList;
    Anchor::AnchorItem& item = rectangle
        ? list.addRectangle(section.object, self, code, width, height, at.object, flags)
        : list.addPoint<Anchor::kPoint36>(section.object, self, code, at.position, at.parent, flags);
    item.transform = at.parent;
    item.position = item.lastPosition = {at.position[0], at.position[1], at.position[2], 1};
}

bool MoveEffect::everyMovementAnchorsAtSections() const
{
    for (const EffectItemNumber* item : coordinates())
        if (!item->movement || !item->movement->anchorAtSections)
            return false;
    return !zoomItem || !zoomItem->movement || zoomItem->movement->anchorAtSections;
}

EffectItemNumber* MoveEffect::sizeItem(const Edit::Object& object, bool& input) const
{
    input = false;
    if (type == kOutput && !object.effects.empty())
        if (auto* size = dynamic_cast<EffectItemNumber*>(object.effects.front()->findItem(u"サイズ")))
            if (size->movement && std::u16string_view(size->movement->name) == u"移動無し") {
                input = true;
                return size;
            }
    return zoomItem;
}

void MoveEffect::addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
    int32_t width, int32_t height)
{
    const Edit::EditService* edit = Edit::EditService::get();
    centreMode = section.drawn || (edit && edit->displayObjectCenterAnchor);
    const Edit::ObjectRef object = section.object;
    const OutputView view = Render::RenderSection::getOutputView(section);
    const Render::ScopeRecord* group = section.findGroupScope(view);
    // Flat handles move in the screen plane: nothing three-dimensional stands around the object.
    const bool flat = !(view.camera && section.cameraScope) && !(group && !group->flat);
    const uint32_t objectFlags = flat ? kFlatObjectFlags : kSpatialObjectFlags;
    const uint32_t sectionFlags = flat ? kFlatSectionFlags : kSpatialSectionFlags;
    Anchor::AnchorList& list = *section.anchorList;

    if (object->clipping && section.clipFirst) {
        const bool shown =
            System::Config::userDocument().getSection("Render.video").findValue("VisibleClippingObject").toInt(1);
        list.addButton(object, self, Anchor::Code::kClippingView, shown ? 3 : 4);
    }

    const bool focus = isFocusObject(section);
    const Placement at = placementAt(section);
    uint32_t flags = objectFlags;
    if (!focus || someKeeps(2))
        flags |= Anchor::Flag::kHiddenUnlessSelected;
    addObjectHandle(section, self, Anchor::Code::kWholeObject, at, !section.drawn, width, height, flags);
    if (!focus)
        return;
    const Anchor::Vector4 origin{at.position[0], at.position[1], at.position[2], 1};
    list.addMarker(this, Anchor::transformPoint(origin, at.parent), std::nullopt);
    if (view.camera && section.cameraScope) {
        // The camera draws its axes through the focused object's origin when its scope ends.
        const Anchor::Vector4 p = group ? Anchor::transformPoint(origin, group->world.rows()) : origin;
        section.cameraScope->focus = {p[0], p[1], p[2], 1};
    }
    if (group)
        list.addMarker(this,
            Anchor::transformPoint({0, 0, 0, 1}, (group->world * section.getGroupCameraTransform(view)).rows()),
            centreGroupColour());

    addSelectedSectionHandles(section, self, at, width, height);
    if (!someKeeps(2))
        return;
    const Edit::Object& o = *object;
    for (int32_t i = 0; i <= section.sectionTime.count; ++i) {
        if (!keyPointHasHandle(o, i))
            continue;
        const int32_t frame = boundaryFrame(o, i);
        moveSectionTo(section, frame);
        const Placement b = placementAt(section);
        const bool rectangle = !centreMode && (everyMovementAnchorsAtSections() || frame == o.start || frame == o.end);
        addObjectHandle(section, self, i, b, rectangle, width, height, sectionFlags);
    }
    addMotionPath(section, self);
}

void MoveEffect::addSelectedSectionHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
    const Placement& current, int32_t width, int32_t height)
{
    const Edit::Object& o = *section.object;
    Placement at = current;
    if (someKeeps(2)) {
        // A moving position: the handles stand on the key point the settings window shows and
        // edit its values. At the current frame a drag would set every key point alike.
        const std::optional<int32_t> shown = shownKeyPoint(o);
        if (!shown || *shown < 0 || *shown > section.sectionTime.count || !keyPointHasHandle(o, *shown))
            return;
        moveSectionTo(section, boundaryFrame(o, *shown));
        at = placementAt(section);
    }
    const Effect::SectionTime& t = section.sectionTime;
    const int32_t code = section.frame >= o.end ? t.count : (t.elapsed == 0 ? t.index : Anchor::Code::kWholeObject);
    Anchor::AnchorList& list = *section.anchorList;
    const OutputView view = Render::RenderSection::getOutputView(section);
    if (view.camera && section.cameraScope) {
        // Axis arrows, 40 units long in the object's space.
        static constexpr struct {
            int axis;
            uint32_t flags;
        } kAxes[] = {{0, 0x100004}, {1, 0x100008}, {2, 0x100010}};
        const Anchor::Vector4 start = Anchor::transformPoint({0, 0, 0, 1}, at.object);
        for (const auto& a : kAxes) {
            Anchor::Vector4 tip{0, 0, 0, 1};
            tip[size_t(a.axis)] = -40;
            list.addLine(start, Anchor::transformPoint(tip, at.object), section.object, self, code, at.position,
                at.parent, a.flags);
        }
    }
    bool input = false;
    EffectItemNumber* zoom = sizeItem(o, input);
    if (!zoom || centreMode || !zoom->isAnchorEditable(section))
        return;
    if (!everyMovementAnchorsAtSections() && section.frame != o.start && section.frame != o.end)
        return;
    const float factor = float(zoom->getCurrentValue(section)) * 0.01f;
    // The box is the object's frame as it is drawn. An input's "サイズ" is already in the
    // picture's size, so only the output's own zoom scales the box then; the drag still
    // scales the value it resizes from that value.
    const float shown = !input ? factor : zoomItem ? float(zoomItem->getCurrentValue(section)) * 0.01f : 1.0f;
    const int32_t w = int32_t(std::lround(float(width) * shown));
    const int32_t h = int32_t(std::lround(float(height) * shown));
    // The box corners in the parent's space: the object's placement without its scale. The
    // picture's centre offset is scaled with the picture, or an object drawn beside its
    // origin (a text aligned to a side) would get its box shifted over its letters.
    OutputView unscaled = view;
    unscaled.centreX *= view.scaleX;
    unscaled.centreY *= view.scaleY;
    unscaled.centreZ *= view.scaleZ;
    unscaled.scaleX = unscaled.scaleY = unscaled.scaleZ = 1;
    const Anchor::Matrix4 reference = Render::RenderSection::getObjectTransform(unscaled).rows();
    const Anchor::Matrix4 screen = (Render::RowMatrix(reference) * Render::RowMatrix(at.parent)).rows();
    // What the drag needs besides: the origin's offset from the box centre, the zoom at the
    // start, and the part of the position the coordinate items do not give.
    const Anchor::Vector4 boxCentre = Anchor::transformPoint({0, 0, 0, 1}, reference);
    const Anchor::Vector4 extra{at.position[0] - boxCentre[0], at.position[1] - boxCentre[1],
        at.position[2] - boxCentre[2], factor};
    Anchor::Point3 base = at.position;
    const std::vector<EffectItemNumber*> items = coordinates();
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        base[i] -= float(items[i]->getCurrentValue(section));
    list.addBox(section.object, self, code, w, h, base, extra, reference, screen, at.parent,
        Anchor::Flag::kBoxCorner | (input ? Anchor::Flag::kResize : 0));
}

void MoveEffect::setCurrentAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t)
{
    notImplemented("Effect::AnchorEffectBase::setCurrentAnchor");
}

void MoveEffect::setSectionAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t)
{
    notImplemented("Effect::AnchorEffectBase::setSectionAnchor");
}

void MoveEffect::getAnchorPosition(Anchor::Vector4& out, Render::RenderSection& section, double frame)
{
    moveSectionTo(section, frame);
    const Placement at = placementAt(section);
    out = Anchor::transformPoint({at.position[0], at.position[1], at.position[2], 1}, at.parent);
}

void MoveEffect::snap(Anchor::AnchorEvent& event, Anchor::Vector4& moved) const
{
    Anchor::AnchorControl& control = *event.control;
    const float hw = std::max(1.0f, control.pictureRight - control.pictureLeft) / 2;
    const float hh = std::max(1.0f, control.pictureBottom - control.pictureTop) / 2;
    // Every source point moved by the drag, against every target in picture pixels from the
    // centre; each axis on its own, the last pair within reach winning.
    float shiftX = 0, shiftY = 0;
    bool snappedX = false, snappedY = false;
    for (const Anchor::Point2& source : control.snapSources(event)) {
        const float sx = source.x * hw + float(event.x), sy = -source.y * hh + float(event.y);
        for (const Anchor::SnapRecord& target : control.snapList()) {
            if (target.object && (target.object == event.object.get() || target.object->selected))
                continue;
            const float tx = target.x * hw, ty = -target.y * hh;
            if (std::fabs(tx - sx) < kSnapDistance) {
                shiftX = tx - sx;
                snappedX = true;
            }
            if (std::fabs(ty - sy) < kSnapDistance) {
                shiftY = ty - sy;
                snappedY = true;
            }
        }
    }
    if (!snappedX && !snappedY)
        return;
    Anchor::AnchorEvent shifted = event;
    moved = control.moveInScreen(shifted, moved, event.transform, int32_t(std::lround(shiftX)),
        int32_t(std::lround(shiftY)));
}

void MoveEffect::onAnchorDrag(Anchor::AnchorEvent& event)
{
    if (!event.control || !event.object)
        return;
    const std::vector<EffectItemNumber*> items = coordinates();
    Anchor::Vector4 moved = event.control->moveInScreen(event, event.position, event.transform, event.x, event.y);
    const AnchorTarget target{event.sectionCode, event.object->sectionCount()};
    if (event.flags & Anchor::Flag::kBoxCorner) {
        // Corner a (the opposite one) stays in place while the dragged corner follows the cursor.
        bool input = false;
        EffectItemNumber* zoom = sizeItem(*event.object, input);
        if (!zoom)
            return;
        const Anchor::Vector4 a = event.payloadA;
        const Anchor::Vector4 b{event.position[0] - a[0], event.position[1] - a[1], event.position[2] - a[2], 0};
        const Anchor::Vector4 c{moved[0] - a[0], moved[1] - a[1], moved[2] - a[2], 0};
        const float dot = b[0] * c[0] + b[1] * c[1] + b[2] * c[2];
        const float lb = std::max(length3(b), 16.0f);
        const float r = dot > 0 ? std::max(length3(c), 16.0f) / lb : 16.0f / lb;
        const Anchor::Vector4& g = event.payloadB;
        const float z0 = g[3];
        zoom->setValue(target, double(r * z0 * 100.0f));
        const std::array<float, 3>& o = event.payloadC.data;
        for (size_t i = 0; i < items.size() && i < 3; ++i)
            items[i]->setValue(target, double(a[i] + r / 2 * b[i] + r * g[i] - o[i]));
        return;
    }
    const Anchor::Vector4 old = event.lastPosition;
    if (event.flags & Anchor::Flag::kAxis) {
        const float factor = event.payloadA[0];
        static constexpr uint32_t kBits[3] = {Anchor::Flag::kAxisX, Anchor::Flag::kAxisY, Anchor::Flag::kAxisZ};
        for (size_t i = 0; i < items.size() && i < 3; ++i)
            if (event.flags & kBits[i])
                items[i]->addValue(target, double(factor * (moved[i] - old[i])));
        event.lastPosition = moved;
        return;
    }
    const Edit::EditService* edit = Edit::EditService::get();
    if (edit && edit->anchorObjectMoveSnap && (event.flags & Anchor::Flag::kFlat))
        snap(event, moved);
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        items[i]->addValue(target, double(moved[i] - old[i]));
    event.lastPosition = moved;
}

} // namespace Effect
