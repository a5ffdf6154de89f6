/*
 * Turns mouse and arrow-key input over a picture into hovers, clicks and drags of on-screen
 * handles, and passes them to the effects that own the handles. A new handle list or picture
 * rectangle rebuilds the screen positions, the hit list and the snap targets together. Pointer
 * moves choose the hovered handle, and a left press acts on that handle, so a move has to come
 * before the press. A press that starts a drag fills the drag records and opens an undo step;
 * later offsets go to each record's effect, and ending the drag commits the step.
 */
#include "anchor/AnchorControl.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "edit/LayerName.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "system/ExceptionBox.h"

namespace Anchor {

void AnchorHost::showError(const std::string& text)
{
    System::showExceptionBox(text);
}

AnchorControl::AnchorControl(AnchorHost& host) : host(host), anchors(std::make_unique<AnchorList>()) {}

AnchorControl::~AnchorControl() = default;

void AnchorControl::setAnchorList(std::unique_ptr<AnchorList> list)
{
    // The hover points into the old list until the projection finds it again.
    hoveredItem = nullptr;
    // The hits are raw pointers into the list's items, so they must be gone before the list is
    // replaced.
    hits.clear();
    // A null list becomes an empty one, so the loops over the items need no null check.
    anchors = list ? std::move(list) : std::make_unique<AnchorList>();
    updateScreenPoints();
}

void AnchorControl::setPictureRect(float left, float top, float right, float bottom, float width)
{
    pictureLeft = left;
    pictureTop = top;
    pictureRight = right;
    pictureBottom = bottom;
    controlWidth = width;
    updateScreenPoints();
}

void AnchorControl::updateScreenPoints()
{
    // Centre and half size of the picture: a rectangle from 0 to 200 across and 0 to 100 down
    // gives centre (100, 50) and halves 100 and 50. The floor of 1 keeps an empty rectangle from
    // giving a zero scale. The vertical half is passed on negated because screen y grows downward.
    const float cx = (pictureLeft + pictureRight) / 2, cy = (pictureTop + pictureBottom) / 2;
    const float hx = std::max(1.0f, pictureRight - pictureLeft) / 2;
    const float hy = std::max(1.0f, pictureBottom - pictureTop) / 2;
    // Screen-fixed handles stack down from the picture's top-right corner, inside the control.
    const float right = std::min(pictureRight, controlWidth);
    float top = std::max(pictureTop, 0.0f);
    hits.clear();
    snaps.clear();
    for (AnchorItem& item : anchors->items) {
        // For a screen-fixed item the second point holds its width and height, and a missing one
        // counts as zero. With the picture's right edge at 800, a control width of 640 and a 30 by
        // 20 handle, it spans 610 to 640, and the next handle starts 20 lower.
        if (item.flags & Flag::kScreenFixed) {
            const float w = item.points.size() > 1 ? item.points[1].x : 0;
            const float h = item.points.size() > 1 ? item.points[1].y : 0;
            item.screenPoints = {{right - w, top}, {right, top + h}};
            top += h;
        } else {
            item.toScreen(cx, cy, hx, -hy);
        }
        // Items without an effect are still projected and can offer snap points, but they can't be
        // hovered or pressed.
        if (item.effect)
            hits.push_back(&item);
        if (item.flags & Flag::kSnapTarget)
            for (const Point2& p : item.snapPoints)
                snaps.push_back({item.object.get(), p.x, p.y});
    }
    // Two opposite corners of the picture, in coordinates that run from -1 to 1 across it; they
    // belong to no object.
    snaps.push_back({nullptr, 1, 1});
    snaps.push_back({nullptr, -1, -1});
    // The same handle in the new list keeps the hover.
    AnchorItem* found = nullptr;
    if (hoverIdentity.effect)
        for (AnchorItem* item : hits)
            if (item->effect == hoverIdentity.effect && item->sectionCode == hoverIdentity.sectionCode
                && item->flags == hoverIdentity.flags && item->tag == hoverIdentity.tag) {
                found = item;
                break;
            }
    hoveredItem = found;
    if (!found)
        hoverIdentity = {};
}

AnchorItem* AnchorControl::hitTest(float x, float y)
{
    // Candidates are ranked by lower kind, then smaller distance, then the focused object, then
    // lower section code. On a complete tie the item earlier in the list stays.
    const Edit::Object* focus = host.focusObject();
    AnchorItem* best = nullptr;
    float bestDistance = 0;
    for (AnchorItem* item : hits) {
        if ((item->flags & Flag::kNeverHit) || !item->hitTest(x, y))
            continue;
        // Squared distance plus twice the extent, so a small handle beats a larger one at the same
        // distance. With the pointer (3, 4) from both centres, extent 2 scores 29 and extent 5
        // scores 35.
        const float d = (x - item->centre.x) * (x - item->centre.x) + (y - item->centre.y) * (y - item->centre.y)
            + 2 * item->extent;
        bool better = !best;
        if (best) {
            const bool focused = focus && item->object.get() == focus;
            const bool bestFocused = focus && best->object.get() == focus;
            if (item->kind != best->kind)
                better = item->kind < best->kind;
            else if (d != bestDistance)
                better = d < bestDistance;
            else if (focused != bestFocused)
                better = focused;
            else
                better = item->sectionCode < best->sectionCode;
        }
        if (better) {
            best = item;
            bestDistance = d;
        }
    }
    return best;
}

void AnchorControl::setHovered(AnchorItem* item)
{
    if (item == hoveredItem)
        return;
    hoveredItem = item;
    // The pointer dies with its list; these values are what the next projection uses to find the
    // same handle again.
    hoverIdentity = item ? Identity{item->effect, item->sectionCode, item->flags, item->tag} : Identity{};
    host.repaint();
}

void AnchorControl::onMouseMove(float x, float y)
{
    setHovered(hitTest(x, y));
}

void AnchorControl::onMouseLeave()
{
    if (hoveredItem)
        setHovered(nullptr);
}

void AnchorControl::onLeftButtonDown(float x, float y, uint32_t modifiers, bool doubleClick)
{
    // The press goes to the hovered item; the coordinates are not hit-tested again here.
    AnchorItem* p = hoveredItem;
    if (p && (modifiers & kControl)) {
        // With Ctrl only whole objects are taken: a key point stands for its object's handle.
        const bool whole = p->sectionCode == Code::kWholeObject && (p->flags & Flag::kObjectHandle);
        if (!whole && p->sectionCode >= 0 && p->sectionCode <= Code::kLastKeyPoint) {
            AnchorItem* objectHandle = nullptr;
            for (AnchorItem* item : hits)
                if (item->sectionCode == Code::kWholeObject && item->object == p->object && item->effect == p->effect) {
                    objectHandle = item;
                    break;
                }
            p = objectHandle;
        } else if (!whole) {
            // Other handles are ignored under Ctrl, and the press then counts as one on empty
            // space.
            p = nullptr;
        }
    }
    if (p) {
        pressAnchor(x, y, kLeft, p, modifiers, doubleClick);
        return;
    }
    // A double click on empty space focuses the object of the first camera item, whether or not
    // that item has an effect.
    if (doubleClick)
        for (const AnchorItem& item : anchors->items)
            if (item.kind == kCamera) {
                host.setFocusObject(item.object);
                break;
            }
}

void AnchorControl::onRightButtonDown(float x, float y)
{
    // A right press takes the first camera handle wherever the pointer is, so hovering it is not
    // required.
    for (AnchorItem* item : hits)
        if (item->kind == kCamera) {
            pressAnchor(x, y, kRight, item, 0, false);
            return;
        }
}

void AnchorControl::onButtonUp(float x, float y)
{
    // The drag is closed before the hover is worked out afresh at the release point.
    endDrag();
    host.claimInputOwner();
    onMouseMove(x, y);
}

bool AnchorControl::onKeyDuringDrag(int key, uint32_t modifiers)
{
    if (!mode)
        return false;
    // Keys step the total offset by one: at (5, 2) the left arrow asks for (4, 2). An unhandled
    // key returns false and leaves the drag as it was.
    int32_t x = offsetX, y = offsetY;
    switch (key) {
    case kArrowLeft: --x; break;
    case kArrowUp: --y; break;
    case kArrowRight: ++x; break;
    case kArrowDown: ++y; break;
    default: return false;
    }
    dragAnchors(x, y, modifiers);
    return true;
}

bool AnchorControl::deliver(AnchorEvent& event)
{
    // An exception must not escape into the input handling or an open edit transaction. The first
    // message is kept for endOnFailure, and a failed delivery reads as not taken.
    try {
        return event.effect && event.effect->anchorEvent(event);
    } catch (const std::exception& e) {
        if (failure.empty())
            failure = e.what();
    } catch (...) {
        if (failure.empty())
            failure = "unknown exception.";
    }
    return false;
}

bool AnchorControl::endOnFailure()
{
    if (failure.empty())
        return false;
    // A failing handle ends its drag; what it changed so far stays one undo step. The box
    // comes after the edit transaction, which must not stay open under a modal loop.
    const std::string text = std::move(failure);
    // A moved-from string has no guaranteed content, so it is cleared explicitly; otherwise the
    // same failure could be reported twice.
    failure.clear();
    endDrag();
    host.showError(text);
    return true;
}

void AnchorControl::startDragOf(AnchorItem& item, int32_t type)
{
    records.push_back(AnchorEvent::fromItem(this, item, type));
}

void AnchorControl::pressAnchor(float, float, Button button, AnchorItem* item, uint32_t modifiers, bool doubleClick)
{
    // Mode is 0 when idle, 1 for a left drag and 2 for a right drag. A second press during a drag
    // is ignored, so the records and the undo step belong to one drag.
    if (mode)
        return;
    offsetX = offsetY = 0;
    if (!item)
        return;
    // A right drag starts at once, with no click event and no change of focus or selection.
    if (button == kRight) {
        records.clear();
        startDragOf(*item, AnchorEvent::kRightDrag);
        mode = 2;
        host.openUndoStep();
        host.snapshotEffect(item->effect);
        return;
    }
    // Buttons get a single click event and never start a drag.
    if (item->flags & Flag::kButton) {
        AnchorEvent click = AnchorEvent::fromItem(this, *item, AnchorEvent::kClick);
        deliver(click);
        endOnFailure();
        return;
    }
    // The item may go with a new list while the effect runs: keep what is needed.
    const ObjectRef object = item->object;
    const EffectRef effect = item->effect;
    const uint32_t flags = item->flags;
    const int32_t sectionCode = item->sectionCode;
    const uint32_t tag = item->tag;
    // The host setting decides which click moves the focus: when it is on, a single click does,
    // and when it is off, a double click does. Ctrl leaves the focus alone.
    if (!(modifiers & kControl) && object && host.singleClickFocus() != doubleClick)
        host.setFocusObject(object);
    if (doubleClick) {
        AnchorEvent e = AnchorEvent::fromItem(this, *item, AnchorEvent::kDoubleClick);
        const bool taken = deliver(e);
        // A double click that the effect does not take goes on to start a drag like a single one.
        if (endOnFailure() || taken)
            return;
    } else {
        if ((flags & Flag::kObjectHandle) && object)
            host.selectObject(object);
        AnchorEvent e = AnchorEvent::fromItem(this, *item, AnchorEvent::kClick);
        deliver(e);
        if (endOnFailure())
            return;
    }
    records.clear();
    // Pressing an object handle while a selection exists drags the whole-object handles of all
    // selected objects together, each with its own record and snapshot.
    if (host.hasSelection() && (flags & Flag::kObjectHandle)) {
        for (AnchorItem* h : hits)
            if ((h->flags & Flag::kObjectHandle) && h->sectionCode == Code::kWholeObject && h->object
                && host.isSelected(*h->object))
                startDragOf(*h, AnchorEvent::kDrag);
        if (records.empty())
            return;
        // Mode is set only once there are records, and together with the undo step, because
        // endDrag commits only when a mode is set.
        mode = 1;
        host.openUndoStep();
        for (const AnchorEvent& r : records)
            host.snapshotEffect(r.effect);
        return;
    }
    // Find the pressed item again: delivering the click may have swapped the list.
    AnchorItem* pressed = nullptr;
    for (AnchorItem* h : hits)
        if (h->effect == effect && h->object == object && h->flags == flags && h->sectionCode == sectionCode
            && h->tag == tag) {
            pressed = h;
            break;
        }
    if (!pressed)
        return;
    startDragOf(*pressed, AnchorEvent::kDrag);
    mode = 1;
    host.openUndoStep();
    host.snapshotEffect(effect);
    // Resizing through an output effect also snapshots the object's input effect, so that both are
    // covered by the same undo step.
    if ((flags & Flag::kResize) && effect && effect->type == Effect::EffectBase::kOutput && object)
        if (EffectRef input = host.inputEffectOf(*object))
            host.snapshotEffect(input);
}

void AnchorControl::dragAnchors(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!mode)
        return;
    // The offset is the total since the press, stored before the Shift constraint, so releasing
    // Shift returns to the free position.
    offsetX = x;
    offsetY = y;
    int32_t cx = x, cy = y;
    if (modifiers & kShift) {
        // Along the dominant axis only; a tie keeps x.
        if (std::abs(x) < std::abs(y))
            cx = 0;
        else
            cy = 0;
    }
    host.runEditTransaction([&] {
        for (AnchorEvent& r : records) {
            // Handles flagged for raw offsets ignore the Shift constraint. The deltas come from
            // the record's last offset: if it stood at (10, -3) and Shift now gives (10, 0), dx is
            // 0 and dy is 3, which moves the handle back onto the axis.
            const bool raw = r.flags & Flag::kRawOffset;
            const int32_t ox = raw ? x : cx, oy = raw ? y : cy;
            r.dx = ox - r.x;
            r.dy = oy - r.y;
            r.x = ox;
            r.y = oy;
            r.modifiers = modifiers;
            r.event = mode == 2 ? AnchorEvent::kRightDrag : AnchorEvent::kDrag;
            deliver(r);
            // Only the loop stops here. Ending the drag clears the records being iterated and
            // commits the undo step, so it waits until the transaction has closed.
            if (!failure.empty() || resetPending)
                break;
        }
    });
    // The failure path has already ended the drag, so a pending reset must not carry over into the
    // next one.
    if (endOnFailure())
        resetPending = false;
    if (resetPending) {
        resetPending = false;
        endDrag();
    }
}

void AnchorControl::endDrag()
{
    if (!mode)
        return;
    records.clear();
    // Idle is set before the commit, so a repeated call returns early and commits nothing twice.
    mode = 0;
    host.commitUndoStep();
}

Vector4 AnchorControl::moveInScreen(const AnchorEvent&, const Vector4& position, const Matrix4& transform,
    int32_t x, int32_t y) const
{
    // The picture is 2 units wide after the division by w, so the offset is scaled by w to cancel
    // that division. In a picture 200 wide, 10 pixels add 0.1 at w 1 and 0.4 at w 4, the same
    // shift on screen. The floor of 1 keeps the step from vanishing as w nears 0.
    Vector4 p = transformPoint(position, transform);
    const float w = std::max(std::fabs(p[3]), 1.0f);
    p[0] += 2.0f * float(x) * w / std::max(1.0f, pictureRight - pictureLeft);
    p[1] -= 2.0f * float(y) * w / std::max(1.0f, pictureBottom - pictureTop);
    return transformPoint(p, inverseMatrix(transform));
}

std::vector<Point2> AnchorControl::snapSources(const AnchorEvent& event) const
{
    std::vector<Point2> sources;
    const auto origin = [&](const AnchorEvent& e) {
        const Vector4 p = transformPoint(e.position, e.transform);
        // A point with w of 0 has no place on the screen and is left out, so the result can be
        // empty.
        if (p[3] != 0)
            sources.push_back({p[0] / p[3], p[1] / p[3]});
    };
    if (!(event.flags & Flag::kSnapTarget))
        return event.outline;
    // The selection moves as one: whichever of its objects comes near a target snaps it.
    for (const AnchorEvent& r : records)
        if ((r.flags & Flag::kSnapTarget) && r.object)
            origin(r);
    // With no usable origin among the drag records, the event's own position is the source.
    if (sources.empty())
        origin(event);
    return sources;
}

std::u16string AnchorControl::hoverText() const
{
    const AnchorItem* item = hoveredItem;
    if (!item || !(item->flags & Flag::kProjected) || !item->effect || !item->object || item->object->layer < 0)
        return {};
    // The section codes are tested before the corner flag and the general text, so these two
    // handles keep their own descriptions.
    if (item->sectionCode == Code::kClippingView)
        return u"クリッピングオブジェクトの視覚化";
    if (item->sectionCode == Code::kCameraViewMode)
        return u"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n"
               u"灰色:編集用視点(自由移動)";
    if (item->flags & Flag::kBoxCorner)
        return (item->flags & Flag::kResize) ? u"サイズの変更" : u"拡大率の変更";
    std::u16string text = Edit::getLayerName(host.layerName(*item->object), item->object->layer);
    EffectRef shown = item->effect;
    // For an output effect the name shown is that of the object's input effect, if it has one.
    if (shown->type == Effect::EffectBase::kOutput)
        if (EffectRef input = host.inputEffectOf(*item->object))
            shown = input;
    return text + u" : " + shown->getDisplayName();
}

} // namespace Anchor
