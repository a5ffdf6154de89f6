/*
 * Puts an effect's handles, markers and motion path on the preview and turns mouse events on them
 * into item changes or frame jumps. addPreviewAnchors does the shared checks and calls the
 * concrete effect's addAnchorItems, which can use addPointHandles and the place and path helpers
 * here. Some of these move the section to other frames and rely on addPreviewAnchors to put it
 * back. Events enter through anchorEvent, and dragCoordinates adds a drag to the coordinate items.
 * The style colours and the shown key point are shared by all instances, each pair behind its own
 * mutex.
 */
#include "effect/AnchorEffectBase.h"

#include <algorithm>
#include <mutex>

#include "anchor/AnchorControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "render/RenderSection.h"
#include "system/Config.h"

namespace Effect {

namespace {

// Guards both colours below: all four floats are copied under the lock, so a reader never gets a
// mix of two settings.
std::mutex colourMutex;
std::array<float, 4> anchorColour{1, 1, 1, 1};
std::array<float, 4> groupColour{1, 1, 1, 1};

// Compared by address only, never followed: the settings window's object may go meanwhile.
std::mutex shownMutex;
const Edit::Object* shownObject = nullptr;
int32_t shownKey = 0;

} // namespace

void AnchorEffectBase::setStyleColours(const std::array<float, 4>& anchor, const std::array<float, 4>& centreGroup)
{
    std::lock_guard lock(colourMutex);
    anchorColour = anchor;
    groupColour = centreGroup;
}

std::array<float, 4> AnchorEffectBase::centreGroupColour()
{
    std::lock_guard lock(colourMutex);
    return groupColour;
}

// Passing null clears the state: no object has a null address, so shownKeyPoint then answers none
// for every object.
void AnchorEffectBase::setShownKeyPoint(const Edit::Object* object, int32_t keyPoint)
{
    std::lock_guard lock(shownMutex);
    shownObject = object;
    shownKey = keyPoint;
}

std::optional<int32_t> AnchorEffectBase::shownKeyPoint(const Edit::Object& object)
{
    std::lock_guard lock(shownMutex);
    if (shownObject != &object)
        return std::nullopt;
    return shownKey;
}

// With start 10, offsets {20, 50} and end 90, i = 0 gives 10, 1 gives 30, 2 gives 60, and 3 or
// more gives 90.
int32_t AnchorEffectBase::boundaryFrame(const Edit::Object& object, int32_t i)
{
    if (i <= 0)
        return object.start;
    if (size_t(i - 1) < object.sections.size())
        return object.start + object.sections[size_t(i - 1)];
    return object.end;
}

std::vector<EffectItemNumber*> AnchorEffectBase::coordinates() const
{
    return anchorGroup ? anchorGroup->members : std::vector<EffectItemNumber*>{};
}

bool AnchorEffectBase::someKeeps(size_t n) const
{
    return largestValueCount() >= n;
}

// Stays 0 without an anchor group, so someKeeps(2) is then false and no boundary handles or path
// are built.
size_t AnchorEffectBase::largestValueCount() const
{
    size_t largest = 0;
    for (const EffectItemNumber* item : coordinates())
        largest = std::max(largest, item->values.size());
    return largest;
}

// With two inner boundaries the key points are 0 to 3. Points 1 and 2 pass only when the largest
// value count is 1 or 4 (one value per key point); with 2 values only the ends remain.
// placeBoundaryPoint applies the same count rule, so the two must change together.
bool AnchorEffectBase::keyPointHasHandle(const Edit::Object& object, int32_t i) const
{
    const int32_t nb = int32_t(object.sections.size());
    const size_t largest = largestValueCount();
    if (i > 0 && i < nb + 1 && largest != 1 && largest != size_t(nb) + 2)
        return false;
    for (EffectItemNumber* item : coordinates())
        if (item->movement && item->movement->isAnchorValue(*item, i))
            return true;
    return false;
}

bool AnchorEffectBase::isFocusObject(const Render::RenderSection& section)
{
    return section.scene && section.object && section.scene->focusObject == section.object;
}

// Keeps the truncated frame beside the exact time: 12.7 gives frame 12 and time 12.7.
void AnchorEffectBase::moveSectionTo(Render::RenderSection& section, double frame)
{
    section.frame = int32_t(frame);
    section.time = frame;
    section.mediaOffset = 0;
    if (section.object)
        Render::RenderSection::setSectionFrame(section.sectionTime, *section.object, section.frame, frame);
}

Anchor::Matrix4 AnchorEffectBase::handleMatrix(Render::RenderSection& section)
{
    return section.getGroupCameraMatrix(Render::RenderSection::getOutputView(section)).rows();
}

Anchor::Matrix4 AnchorEffectBase::pointMatrix(Render::RenderSection& section, const Anchor::Point3&)
{
    return handleMatrix(section);
}

void AnchorEffectBase::addPreviewAnchors(Render::RenderSection& section, int32_t width, int32_t height)
{
    if (!section.anchorList || !section.object || locked
        || Anchor::isLayerLocked(section.scene, section.object->layer))
        return;
    std::shared_ptr<EffectBase> self;
    // The handles take a shared_ptr, so the object's own pointer to this effect is looked up; a
    // new shared_ptr made from this would be a second, separate owner. An effect that is not in
    // the object's list adds no handles.
    for (const auto& effect : section.object->effects)
        if (effect.get() == this) {
            self = effect;
            break;
        }
    if (!self || (type == kFilter && !isFocusObject(section)))
        return;
    // Handles look at other frames; the section goes back to its own afterwards.
    const float x = section.state.x, y = section.state.y, z = section.state.z;
    const double time = section.time;
    // Restoring in a destructor puts the section back even when addAnchorItems throws.
    struct Restore {
        Render::RenderSection& section;
        float x, y, z;
        double time;
        ~Restore()
        {
            section.state.x = x;
            section.state.y = y;
            section.state.z = z;
            moveSectionTo(section, time);
        }
    } restore{section, x, y, z, time};
    addAnchorItems(section, self, width, height);
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorEvent& event)
{
    const bool boundary = event.sectionCode >= 0 && event.sectionCode <= Anchor::Code::kLastKeyPoint;
    switch (event.event) {
    case Anchor::AnchorEvent::kDrag:
        onAnchorDrag(event);
        return true;
    case Anchor::AnchorEvent::kClick:
        if (event.sectionCode == Anchor::Code::kClippingView) {
            const bool shown = System::Config::userDocument()
                                   .getSection("Render.video")
                                   .findValue("VisibleClippingObject")
                                   .toInt(1);
            Edit::EditCommand::setVisibleClippingObjectView(!shown);
        } else if (boundary && event.object && sectionJump) {
            // sectionJump is empty until the settings window binds it, and calling an empty
            // std::function throws, hence the test in the condition.
            sectionJump(*event.object, boundaryFrame(*event.object, event.sectionCode));
        }
        return true;
    case Anchor::AnchorEvent::kDoubleClick:
        // addPointHandles gives kSectionJump to the boundary handles but not to the current point,
        // so a double click on the latter leaves the current frame alone.
        if (boundary && (event.flags & Anchor::Flag::kSectionJump) && event.object)
            if (Edit::EditService* edit = Edit::EditService::get())
                edit->setCurrentFrame(boundaryFrame(*event.object, event.sectionCode));
        return true;
    default:
        return false;
    }
}

Anchor::AnchorItem& AnchorEffectBase::addAnchorPoint(Anchor::AnchorList& list,
    const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<EffectBase>& effect, int32_t sectionCode,
    const Anchor::Point3& point, const Anchor::Matrix4& matrix, uint32_t flags)
{
    if (type == kFilter)
        return list.addPoint<Anchor::kPoint20>(object, effect, sectionCode, point, matrix, flags);
    return list.addPoint<Anchor::kPoint36>(object, effect, sectionCode, point, matrix, flags);
}

void AnchorEffectBase::addPathPoint(Anchor::AnchorList& list, const std::shared_ptr<EffectBase>& effect,
    const Anchor::Vector4& point, const Anchor::Matrix4& matrix)
{
    const Anchor::Vector4 p = Anchor::transformPoint(point, matrix);
    std::optional<Anchor::Vector4> colour;
    // The colour is copied in a block of its own so that the lock is released before addMarker
    // runs.
    if (type == kFilter) {
        std::lock_guard lock(colourMutex);
        colour = anchorColour;
    }
    list.addMarker(effect.get(), p, colour);
}

// Samples the object at even steps from start to end and draws one line through the points. A
// single coordinate whose movement has no anchor path suppresses the whole line.
void AnchorEffectBase::addMotionPath(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect)
{
    const std::vector<EffectItemNumber*> items = coordinates();
    if (!section.anchorList || !section.object || items.empty() || !someKeeps(2))
        return;
    bool everyIgnoresMiddles = true;
    for (const EffectItemNumber* item : items) {
        if (!item->movement || !item->movement->hasAnchorPath())
            return;
        everyIgnoresMiddles = everyIgnoresMiddles && (item->flags & EffectItemNumber::kWholeObject);
    }
    const Edit::Object& object = *section.object;
    // Whole-object items get 64 steps however many sections there are; otherwise three sections,
    // for example, give 96.
    const int32_t steps = everyIgnoresMiddles ? 64 : 32 * section.sectionTime.count;
    const double start = object.start, end = object.end;
    const bool labels = Edit::EditService::get() && Edit::EditService::get()->displayObjectMovePoint;
    std::vector<Anchor::Vector4> points;
    points.reserve(size_t(steps) + 1 + object.sections.size());
    size_t nextInner = 0;
    double nextBoundary = object.sections.empty() ? end + 1 : start + object.sections[0];
    for (int32_t j = 0; j <= steps; ++j) {
        const double t = start + j * (end - start) / steps;
        Anchor::Vector4 p;
        getAnchorPosition(p, section, t);
        points.push_back(p);
        if (labels && j % 4 == 0)
            section.anchorList->addLabel(effect.get(), p);
        // Looks one sample ahead so that a boundary goes in between its neighbours and the line
        // bends exactly there. From 0 to 100 in 64 steps, a boundary at 40 is added after sample
        // 25 (39.0625), because sample 26 would be at 40.625.
        const double advanced = start + (j + 1) * (end - start) / steps;
        if (nextInner < object.sections.size() && advanced >= nextBoundary) {
            getAnchorPosition(p, section, nextBoundary);
            points.push_back(p);
            ++nextInner;
            nextBoundary = nextInner < object.sections.size() ? start + object.sections[nextInner] : end + 1;
        }
    }
    section.anchorList->addPolyline(effect.get(), points, std::nullopt);
}

// Edits by difference: the new point minus lastPosition is added to each item, then the new point
// becomes lastPosition. If X goes from 10 to 13 and on to 15, its item gets +3 and then +2.
void AnchorEffectBase::dragCoordinates(Anchor::AnchorEvent& event)
{
    if (!event.control || !event.object)
        return;
    const std::vector<EffectItemNumber*> items = coordinates();
    const Anchor::Vector4 moved = event.control->moveInScreen(event, event.position, event.transform, event.x, event.y);
    const Anchor::Vector4 old = event.lastPosition;
    const AnchorTarget target{event.sectionCode, event.object->sectionCount()};
    const size_t axes = items.size() < 3 ? items.size() : 3;
    Anchor::Vector4 kept = old;
    for (size_t i = 0; i < axes; ++i) {
        // The moved point is homogeneous, so each axis is divided by w, with 1 in place of a zero
        // w. The old point is used undivided, which relies on its w being 1, as placePoint stores
        // it.
        const float w = moved[3] != 0 ? moved[3] : 1.0f;
        const float value = moved[i] / w;
        items[i]->addValue(target, double(value) - double(old[i]));
        kept[i] = value;
    }
    event.lastPosition = kept;
}

void AnchorEffectBase::addPointHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self)
{
    // The current point comes first, while the section is still at its own frame;
    // placeBoundaryPoint and the path sampling move it.
    setCurrentAnchor(section, self, Anchor::Code::kWholeObject, 0);
    if (!isFocusObject(section) || !someKeeps(2))
        return;
    const int32_t count = section.sectionTime.count;
    for (int32_t i = 0; i <= count; ++i)
        setSectionAnchor(section, self, i, Anchor::Flag::kSectionJump);
    addMotionPath(section, self);
}

void AnchorEffectBase::placePoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
    int32_t code, const Anchor::Point3& point, const Anchor::Matrix4& matrix, uint32_t flags)
{
    if (type != kFilter)
        flags |= Anchor::Flag::kObjectHandle;
    Anchor::AnchorItem& item = addAnchorPoint(*section.anchorList, section.object, effect, code, point, matrix, flags);
    item.transform = matrix;
    // Both positions start out equal, so the first drag is measured from the point shown here.
    item.position = item.lastPosition = {point[0], point[1], point[2], 1};
}

void AnchorEffectBase::placeCurrentPoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
    int32_t sectionCode, uint32_t flags)
{
    const std::vector<EffectItemNumber*> items = coordinates();
    if (items.size() < 2)
        return;
    const Anchor::Point3 point{float(items[0]->getCurrentValue(section)), float(items[1]->getCurrentValue(section)),
        items.size() > 2 ? float(items[2]->getCurrentValue(section)) : 0.0f};
    const Anchor::Matrix4 matrix = pointMatrix(section, point);
    // Only a focus object whose coordinates keep at most one value each gets this handle without
    // kHiddenUnlessSelected. When a focus object's point has several values, a path marker is
    // added at the same spot.
    const bool single = largestValueCount() <= 1;
    const bool focus = isFocusObject(section);
    if (!focus || !single)
        flags |= Anchor::Flag::kHiddenUnlessSelected;
    placePoint(section, effect, sectionCode, point, matrix, flags);
    if (focus && !single)
        addPathPoint(*section.anchorList, effect, {point[0], point[1], point[2], 1}, matrix);
}

void AnchorEffectBase::placeBoundaryPoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
    int32_t boundary, uint32_t flags)
{
    const std::vector<EffectItemNumber*> items = coordinates();
    if (items.size() < 2 || !section.object)
        return;
    const Edit::Object& object = *section.object;
    const int32_t nb = int32_t(object.sections.size());
    const size_t perAnchor = size_t(nb) + 2;
    const bool inner = boundary > 0 && boundary < nb + 1;
    const size_t largest = largestValueCount();
    if (inner && largest != 1 && largest != perAnchor)
        return;
    // Which stored value of each item the boundary shows; none when the item has no value there.
    const auto entry = [&](const EffectItemNumber& item) -> int32_t {
        // With two inner boundaries perAnchor is 4. Boundary 1 reads entry 1 of a four-value item
        // but gets -1 for a two-value one; boundary 3 reads the last entry, 3 or 1. An item with a
        // single value gives entry 0 at every boundary.
        if (item.values.size() < 2 || boundary < 1)
            return 0;
        if (inner)
            return item.values.size() == perAnchor ? boundary : -1;
        return int32_t(item.values.size()) - 1;
    };
    Anchor::Point3 point{0, 0, 0};
    bool editable = false;
    for (size_t i = 0; i < items.size() && i < 3; ++i) {
        const int32_t e = entry(*items[i]);
        // One coordinate without a value here drops the whole handle, whereas a single editable
        // coordinate is enough to keep it.
        if (e < 0)
            return;
        point[i] = float(items[i]->value(e));
        editable = editable || (items[i]->movement && items[i]->movement->isAnchorValue(*items[i], boundary));
    }
    if (!editable)
        return;
    const int32_t frame = boundaryFrame(object, boundary);
    // Must come before pointMatrix, whose default result depends on the section's frame.
    moveSectionTo(section, frame);
    placePoint(section, effect, boundary, point, pointMatrix(section, point), flags);
}

// Leaves the section at the given frame. Under addPreviewAnchors it is put back at the end; any
// other caller has to do that itself.
void AnchorEffectBase::pointAt(Anchor::Vector4& out, Render::RenderSection& section, double frame)
{
    const std::vector<EffectItemNumber*> items = coordinates();
    moveSectionTo(section, frame);
    Anchor::Vector4 p{0, 0, 0, 1};
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        p[i] = float(items[i]->getValueAtTime(section, frame));
    out = Anchor::transformPoint(p, pointMatrix(section, {p[0], p[1], p[2]}));
}

} // namespace Effect
