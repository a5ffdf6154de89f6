/*
 * Handles the mouse on the object rows: hovering, selecting, focusing and the drags that edit,
 * scrub, band-select or pan. onMouseMove stores what lies under the mouse in hover, and
 * onLButtonDown picks pressObject or pressEmpty from it. The press sets mode, onMouseDrag acts by
 * that mode, and endPress and endDrag bring it back to kDragNone. Edits go to the selection in the
 * scene, so a press settles the selection before it starts an edit drag. Changes reach the other
 * controls through the event lists.
 */
#include "component/EditLayerObjectControl.h"

#include <algorithm>

#include "component/EditComponent.h"
#include "component/EditLayerHeaderControl.h"
#include "component/TimeGaugeControl.h"
#include "control/ControlDraw.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

using Cursor = Window::WindowMouseService::Cursor;
constexpr uint32_t kCtrlKey = 17;

bool ctrlHeld() { return Platform::isKeyDown(Platform::VirtualKey::kControl); }
bool shiftHeld() { return Platform::isKeyDown(Platform::VirtualKey::kShift); }

} // namespace

EditLayerObjectControl::EditLayerObjectControl(Window::WindowControl& parent, EditComponent& owner, int32_t x,
    int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), owner(owner), edit(Edit::EditService::get()),
      undo(Undo::UndoService::get()), layerHeight(owner.layerHeight)
{
    acceptsContextMenu = true;
    acceptsRightButton = true;
    acceptsWheelEvents = true;
    acceptsFileDrop = true;
    focus = scene().focusObject;
    eventService->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef& object) {
        // The old object is kept in a local reference and focus is replaced first, so that its row
        // is repainted without the focus look.
        Edit::ObjectRef old = focus;
        focus = object;
        repaintObjectRow(old);
        if (object != old)
            repaintObjectRow(object);
    });
    // Both references belong to the scene that was left, so the focus is read anew and the hover
    // is emptied.
    eventService->addListener<Event::kSceneChanged>(this, [this](int) {
        focus = scene().focusObject;
        hover = {};
    });
    eventService->addListener<Event::kSelectionChanged>(this, [this] { draw(); });
    eventService->addListener<Event::kCacheLoaded>(this, [this] { draw(); });
}

EditLayerObjectControl::~EditLayerObjectControl()
{
    // The four listeners above captured this, so they are removed before the object goes.
    eventService->removeListeners(this);
    if (Window::WindowMouseService::get() && mouseService->keyHoldObject() == this)
        mouseService->setKeyHold(nullptr, 0);
}

Edit::Scene& EditLayerObjectControl::scene() const { return owner.scene(); }

TimelineView EditLayerObjectControl::view() const { return owner.view(); }

// Negative for rows scrolled out above the view: with displayLayer 3 and rows of 20 pixels, layer
// 5 is at 40 and layer 2 at -20.
int32_t EditLayerObjectControl::rowTop(int32_t layer) const { return (layer - scene().displayLayer) * layerHeight; }

void EditLayerObjectControl::repaintObjectRow(const Edit::ObjectRef& object)
{
    if (object && object->layer >= 0)
        repaintLayer(object->layer);
}

void EditLayerObjectControl::repaintLayer(int32_t layer)
{
    if (layer < 0 || !container.renderTarget())
        return;
    owner.repaintRow(layer);
}

void EditLayerObjectControl::setHover(const Hover& next)
{
    if (next.object == hover.object && next.part == hover.part && next.boundary == hover.boundary)
        return;
    const Edit::ObjectRef old = hover.object;
    // When the hover leaves a row, that row is repainted with an empty hover, or it would keep its
    // highlight. Within one row the single repaint at the end covers both the old and the new
    // object.
    if (old && (!next.object || old->layer != next.object->layer)) {
        hover = {};
        repaintObjectRow(old);
    }
    hover = next;
    objectTipShown = false;
    repaintObjectRow(hover.object);
}

void EditLayerObjectControl::onMouseMove(int32_t x, int32_t y)
{
    auto& s = scene();
    const TimelineView v = view();
    Edit::ObjectRef object = hitObject(s, v, x, y);
    if (!object) {
        setHover({});
        return;
    }
    const HitPart part = hitPart(s, *object, v, x);
    if (object != hover.object || part.part != hover.part || part.boundary != hover.boundary) {
        setHover({object, part.part, part.boundary});
        trackMouseLeave();
    }
    // Set on each move over an edge or boundary, not just when the hover changes. With Control
    // held the normal cursor stays, since pressObject then starts a move whatever part is hit.
    if (hover.part != kPartBody && !ctrlHeld())
        mouseService->currentCursor = Cursor::SizeWE;
}

void EditLayerObjectControl::onMouseLeave() { setHover({}); }

void EditLayerObjectControl::onMouseHover()
{
    if (!hover.object || hover.object->effects.empty())
        return;
    const auto& effect = hover.object->effects.front();
    // The tip shows the first effect's name, translated if a translation is active, and adds the
    // display name only where it differs, as in "Text : Title".
    std::u16string text = effect->name;
    if (Translate::TranslateService::isActive())
        text = Translate::TranslateService::get()->translate(Translate::TranslateService::Effect, effect->name);
    const std::u16string display = effect->getDisplayName();
    if (display != text)
        text += u" : " + display;
    Window::ToolTips::showAtCursor(text, -1);
    objectTipShown = true;
}

void EditLayerObjectControl::onLButtonDown(int32_t x, int32_t y)
{
    const bool ctrl = ctrlHeld(), shift = shiftHeld(), twice = mouseService->doubleClick;
    // An object at layer -1 is off its layer and cannot be pressed, so the press counts as one on
    // empty space.
    if (hover.object && hover.object->layer != -1)
        pressObject(x, y, ctrl, shift, twice);
    else
        pressEmpty(x, y, ctrl, shift, twice);
}

// Works in three stages: Control with a double click widens the selection along the layer, a press
// without Control may change the focus, and then a drag starts. The object and part are copied out
// of hover first, as the calls in between can repaint or change it.
void EditLayerObjectControl::pressObject(int32_t x, int32_t y, bool ctrl, bool, bool twice)
{
    auto& s = scene();
    const Edit::ObjectRef object = hover.object;
    const int32_t part = hover.part;
    if (ctrl && twice) {
        auto& entry = s.getLayerEntry(object->layer);
        bool adding = false;
        for (size_t i = 0; i < entry.objects.size(); ++i) {
            const auto& o = entry.objects[i];
            // The part under the mouse decides how far the selection spreads: the body takes the
            // whole layer, the start edge the objects that start earlier, and the end edge those
            // from the first one that ends later. With starts at 0, 50 and 100, the start edge of
            // the last one adds the first two. A boundary adds none.
            if (part == kPartBody)
                adding = true;
            else if (part == kPartStartEdge)
                adding = o->start < object->start;
            else if (part == kPartEndEdge)
                adding = adding || o->end > object->end;
            else
                adding = false;
            if (adding)
                s.selection.addWithGroup(o, s);
        }
        noteSelection(*this);
    } else if (!ctrl && twice && object == s.focusObject) {
        s.focusObject.reset();
        eventService->list<Event::kFocusObjectChanged>().fire(s.focusObject);
    } else if (!ctrl && (edit->singleClickFocusLayerObject || twice)) {
        edit->setFocusObject(object);
    }
    // Control turns a press on an edge into a move of the whole object. The object is selected
    // before the drag begins.
    if (part == kPartBody || ctrl) {
        mouseService->beginDrag(0, 0, Cursor::Arrow);
        edit->selectObject(this, object, edit->clickLayerObjectSelectGroup != 0);
        beginEditDrag(kDragMove, x, y);
        return;
    }
    mouseService->beginDrag(0, 0, Cursor::SizeWE);
    int32_t dragMode = kDragBoundary;
    if (part == kPartStartEdge || part == kPartEndEdge) {
        selectEdgeGroup(part);
        dragMode = part == kPartStartEdge ? kDragStart : kDragEnd;
    } else {
        // A boundary drag concerns the pressed object alone, so no group members are looked up as
        // for the edges.
        edit->addToSelection(object, true);
    }
    beginEditDrag(dragMode, x, y);
    repaintObjectRow(object);
}

void EditLayerObjectControl::pressEmpty(int32_t x, int32_t y, bool ctrl, bool shift, bool twice)
{
    auto& s = scene();
    if (ctrl) {
        mouseService->beginDrag(0, 0, Cursor::Arrow);
        // A key hold that another control already has is left alone.
        if (!mouseService->keyHoldObject())
            mouseService->setKeyHold(this, kCtrlKey);
        bandX = x;
        bandY = y;
        bandDx = bandDy = 0;
        // The band starts with no size. endPress takes it for a real band only once it has both
        // width and height, so a mere press clears nothing.
        bandLeft = bandRight = x;
        bandTop = bandBottom = y;
        mode = kDragBand;
        savedLayer = s.displayLayer;
        savedFrame = s.displayFrame;
        return;
    }
    // y is negative above the first row. A double click there removes the frame range, for which
    // -1 at both ends means none.
    if (y < 0 && twice && !shift && s.rangeStart >= 0 && s.rangeEnd >= 0) {
        s.rangeStart = s.rangeEnd = -1;
        owner.timeGauge().draw();
        eventService->fireListeners(Event::kFrameRangeChanged, -1, -1);
        return;
    }
    mouseService->beginDrag(0, 0, Cursor::Arrow);
    mode = kDragScrub;
    savedLayer = s.displayLayer;
    savedFrame = s.displayFrame;
    // -1 tells scrollToWithCursor that no layer was pressed, as does the scrub drag, which moves
    // the frame and leaves the layer.
    const int32_t layer = y < 0 ? -1 : view().layerAt(y);
    const int32_t frame = view().frameAt(x);
    if (owner.scrollToWithCursor(s.displayLayer, owner.getAutoScrollFrame(x), frame, layer))
        edit->setCurrentFrame(s.cursorFrame);
}

void EditLayerObjectControl::onRButtonDown(int32_t x, int32_t y)
{
    auto& s = scene();
    // The pan follows the offset from the press point, so the view does not jump when the
    // mouse first moves.
    mouseService->beginDrag(x, y, Cursor::SizeAll);
    mode = kDragPan;
    savedLayer = s.displayLayer;
    savedFrame = s.displayFrame;
    startLayer = currentLayer = view().layerAt(std::max(0, y));
    startFrame = currentFrame = view().frameAt(x);
}

void EditLayerObjectControl::onMouseDrag(int32_t x, int32_t y)
{
    auto& s = scene();
    switch (mode) {
    case kDragMove:
        dragMove(x, y);
        break;
    case kDragStart:
    case kDragEnd:
    case kDragBoundary: {
        // Only the distance really applied is added to currentFrame, so the rest stays open for
        // the next move. From frame 100 with the mouse at 110, an edge that can go 6 frames leaves
        // currentFrame at 106; at 112 the next call asks for 6 more.
        const int32_t delta = snapDrag(view().frameAt(x) - currentFrame);
        const int32_t applied = mode == kDragStart ? resizeStart(delta)
            : mode == kDragEnd                     ? resizeEnd(delta)
                                                   : moveBoundary(delta);
        currentFrame += applied;
        break;
    }
    case kDragScrub: {
        const int32_t frame = view().frameAt(x);
        if (frame == s.cursorFrame)
            break;
        owner.scrollToWithCursor(s.displayLayer, owner.getAutoScrollFrame(x), frame, -1);
        edit->setCurrentFrame(s.cursorFrame);
        break;
    }
    case kDragBand:
        bandDx = x - bandX;
        bandDy = y - bandY;
        // The corners are sorted, so a band can be pulled in any direction from the press point.
        bandLeft = std::min(bandX, x);
        bandRight = std::max(bandX, x);
        bandTop = std::min(bandY, y);
        bandBottom = std::max(bandY, y);
        selectInBand();
        break;
    case kDragPan: {
        // Counted from the view saved at the press, so rounding does not add up over many moves.
        // With savedLayer 5 and rows of 20 pixels, a pull of 45 down gives 5 - 2 = 3.
        const int32_t layer = std::clamp(savedLayer - y / layerHeight, 0,
            std::max(0, owner.layerRange - owner.visibleLayers));
        const int32_t frame = std::clamp(savedFrame - view().framesOf(x), 0,
            std::max(0, owner.frameRange - owner.visibleFrames));
        owner.scrollTo(layer, frame);
        break;
    }
    default:
        break;
    }
}

// Adds what the band touches and removes nothing, so objects stay selected when the band shrinks
// again. The band is cut to the control first. With displayLayer 2, rows of 20 pixels and a band
// from y 25 to 70, layers 3 to 5 are searched.
void EditLayerObjectControl::selectInBand()
{
    auto& s = scene();
    const TimelineView v = view();
    const int32_t height = fullRect.height, width = fullRect.width;
    const int32_t firstRow = s.displayLayer + std::max(bandTop, 0) / layerHeight;
    const int32_t lastRow = s.displayLayer + std::min(bandBottom, height) / layerHeight;
    const int32_t left = v.frameAt(std::max(bandLeft, 0)), right = v.frameAt(std::min(bandRight, width));
    for (int32_t layer = firstRow; layer <= lastRow; ++layer) {
        const auto& entry = s.getLayerEntry(layer);
        // The objects lie in frame order, so the search can stop at the first one that starts
        // after the right side.
        for (size_t i = entry.lowerBound(left); i < entry.objects.size() && entry.objects[i]->start <= right; ++i)
            if (!entry.objects[i]->selected)
                edit->addToSelection(entry.objects[i], false);
    }
    eventService->list<Event::kSelectionChanged>().fire();
}

// Does nothing while a selection exists, so an edge drag then works on that. Otherwise it takes
// the hovered object and the group members whose same edge is on the same frame: for a start at
// 100, a member starting at 100 joins, and one at 120 joins only with Shift. Members off their
// layer or on locked layers stay out.
void EditLayerObjectControl::selectEdgeGroup(int32_t part)
{
    auto& s = scene();
    if (!s.selection.objects.empty() || !hover.object)
        return;
    const Edit::ObjectRef object = hover.object;
    edit->addToSelection(object, false);
    if (object->group) {
        const bool anyEdge = shiftHeld();
        for (const auto& member : Edit::Group::collectObjects(object->group, s)) {
            if (member == object || member->layer < 0 || member->selected || isOnLockedLayer(s, *member))
                continue;
            const bool same = part == kPartStartEdge ? member->start == object->start : member->end == object->end;
            if (same || anyEdge)
                edit->addToSelection(member, false);
        }
    }
    if (!s.selection.objects.empty())
        eventService->list<Event::kSelectionChanged>().fire();
}

void EditLayerObjectControl::onMouseWheel(int32_t x, int32_t, int16_t delta)
{
    const int32_t notches = wheel.add(delta);
    if (notches == 0)
        return;
    auto& s = scene();
    // Control zooms around the frame under the mouse. Without it layerWheelMode decides between
    // scrolling layers and scrolling frames.
    if (ctrlHeld()) {
        owner.setZoomAtFrame(TimelineZoom::step(int32_t(s.displayZoom), notches), view().frameAt(x));
        return;
    }
    if (owner.layerWheelMode) {
        const int32_t layer = std::clamp(s.displayLayer - notches, 0, std::max(0, owner.layerRange - owner.visibleLayers));
        owner.scrollTo(layer, s.displayFrame);
        return;
    }
    // One notch covers fewer frames as the zoom grows: at 10000 it is 100 frames, so 3 notches
    // from frame 250 give -50, which becomes 0. The product is 64 bits wide, so it cannot overflow
    // before the clamp.
    const int64_t step = 1000000 / int32_t(s.displayZoom);
    const int32_t frame = int32_t(std::clamp<int64_t>(s.displayFrame - notches * step, 0,
        std::max(0, owner.frameRange - owner.visibleFrames)));
    owner.scrollTo(s.displayLayer, frame);
}

void EditLayerObjectControl::onDragCancel()
{
    // false skips claiming the input and dropping a selection of one, which belong to a finished
    // click.
    endPress(false);
    endDrag();
}

void EditLayerObjectControl::onKeyHoldEnd() { endPress(true); }

void EditLayerObjectControl::onRelease()
{
    endPress(true);
    // endPress ends the four editing modes itself; scrub, band and pan are ended here. A second
    // call finds kDragNone and has nothing left to commit.
    endDrag();
}

// Ends a press in a fixed order: the band is emptied, an undragged click on a selected object is
// resolved, the edit drag is closed, and then one notification goes out. A real drag fires the
// objects-changed list; a cleared band or a toggle only needs a repaint.
void EditLayerObjectControl::endPress(bool checkSelection)
{
    auto& s = scene();
    bool bandCleared = false;
    if (bandRight > bandLeft && bandBottom > bandTop) {
        bandLeft = bandTop = bandRight = bandBottom = 0;
        bandDx = bandDy = 0;
        bandCleared = true;
    }
    // Relies on the order of DragMode: move, start, end and boundary are the values 1 to 4. These
    // flags are read before endDrag resets the mode and before reselected is cleared, because the
    // end of the method still needs them.
    const bool editing = mode >= kDragMove && mode <= kDragBoundary;
    const bool dragged = editing && mouseService->dragStarted;
    const bool hadToggle = editing && s.selection.reselected != nullptr;
    if (editing) {
        // A click on an already selected object takes it out of the selection, but only if no drag
        // followed; a drag moves it with the others.
        if (!mouseService->dragStarted && s.selection.reselected && s.selection.reselected->selected) {
            Edit::Object* toggle = s.selection.reselected;
            std::erase_if(s.selection.objects, [toggle](const Edit::ObjectRef& o) { return o.get() == toggle; });
            toggle->selected = false;
            s.selection.reselected = nullptr;
        }
        endDrag();
    }
    if (checkSelection) {
        edit->claimInputOwner(this);
        // The edit service keeps a selection of one; a plain click leaves only the focused
        // object, so that the next click does not move two objects.
        if (s.selection.objects.size() == 1 && !ctrlHeld() && !mouseService->focus) {
            s.selection.clear();
            eventService->list<Event::kSelectionChanged>().fire();
        }
    }
    if (dragged)
        eventService->list<Event::kObjectsChanged>().fire(Event::ObjectRef());
    else if (bandCleared || hadToggle)
        owner.refresh(-1);
}

void EditLayerObjectControl::endDrag()
{
    // The edge change is announced while mode still tells which edge was dragged, and before the
    // undo step is committed.
    if (mode == kDragStart || mode == kDragEnd)
        notifyEdgeChange();
    // A press that never opened an undo step has nothing to commit.
    if (mode >= kDragMove && mode <= kDragBoundary && undo && undo->isRecording())
        undo->commit();
    mode = kDragNone;
    bounds = {};
    pressEdges.clear();
    if (timeTooltipShown) {
        Window::ToolTips::hide();
        timeTooltipShown = false;
    }
}

// Static, so that the header control can use it with itself as the key holder. An empty selection
// takes no hold and fires nothing, and an existing holder is kept.
void EditLayerObjectControl::noteSelection(Window::WindowMouse& control)
{
    auto* edit = Edit::EditService::get();
    if (!edit || edit->getCurrentScene()->selection.objects.empty())
        return;
    auto* mouse = Window::WindowMouseService::get();
    if (mouse && !mouse->keyHoldObject())
        mouse->setKeyHold(&control, kCtrlKey);
    Event::EventService::get()->list<Event::kSelectionChanged>().fire();
}

// Goes through layer 0 up to and including lastLayer, passing over locked layers and objects
// already selected. noteSelection runs once after the loop, so listeners see the finished
// selection.
void EditLayerObjectControl::selectWhere(const std::function<bool(const Edit::Object&)>& test)
{
    auto& s = scene();
    for (int32_t layer = 0; layer <= s.lastLayer; ++layer)
        for (const auto& o : s.getLayerEntry(layer).objects)
            if (!o->selected && !isOnLockedLayer(s, *o) && test(*o))
                edit->addToSelection(o, false);
    noteSelection(*this);
}

void EditLayerObjectControl::selectAll()
{
    selectWhere([](const Edit::Object&) { return true; });
}

void EditLayerObjectControl::selectFromCursor()
{
    const int32_t cursor = scene().cursorFrame;
    // An object lying across the cursor is in neither this selection nor that of selectToCursor:
    // at cursor 100, one from 100 to 150 is taken here, one from 50 to 100 there, and one from 80
    // to 120 by neither.
    selectWhere([cursor](const Edit::Object& o) { return o.start >= cursor; });
}

void EditLayerObjectControl::selectToCursor()
{
    const int32_t cursor = scene().cursorFrame;
    selectWhere([cursor](const Edit::Object& o) { return o.end <= cursor; });
}

} // namespace Component
