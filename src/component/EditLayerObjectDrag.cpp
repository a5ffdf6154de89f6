// The editing drags of the object rows: moving the selection over frames and layers,
// moving the start or end edges and one key point. Each step edits the scene in a short
// edit transaction that records nothing; the undo step opened at the press holds the
// snapshots and is committed when the drag ends, so a whole drag is one undo step. Every
// step is clamped so that objects never overlap, never start before frame 0 and keep their
// minimum lengths.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/ScriptTimeScope.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

using Cursor = Window::WindowMouseService::Cursor;

bool shiftHeld() { return Platform::isKeyDown(Platform::VirtualKey::kShift); }

// The neighbours of an object on its layer (objects are ordered by start).
const Edit::Object* previousOnLayer(Edit::Scene& scene, const Edit::Object& object)
{
    // The walk ends at the object itself and returns the last entry with a smaller start, so it
    // depends on the list being in start order. Null means nothing lies before the object.
    const auto& list = scene.getLayerEntry(object.layer).objects;
    const Edit::Object* previous = nullptr;
    for (const auto& o : list) {
        if (o.get() == &object)
            return previous;
        if (o->start < object.start && o->layer == object.layer)
            previous = o.get();
    }
    return previous;
}

const Edit::Object* nextOnLayer(Edit::Scene& scene, const Edit::Object& object)
{
    // Ends are inclusive, so the nearest possible follower starts at object.end + 1 and the strict
    // comparison still finds one that touches. Thanks to the start order the first match is the
    // closest.
    for (const auto& o : scene.getLayerEntry(object.layer).objects)
        if (o.get() != &object && o->start > object.end && o->layer == object.layer)
            return o.get();
    return nullptr;
}

// Limits a shift of the start edge by d frames. To the left it may reach the frame after the
// predecessor's end, or frame 0 without one: a predecessor ending at 49 and a start at 60 allow
// -10, giving 50.
int32_t clampStart(Edit::Scene& scene, const Edit::Object& o, int32_t d)
{
    if (d < 0) {
        const Edit::Object* previous = previousOnLayer(scene, o);
        return std::max(d, previous ? previous->end - o.start + 1 : -o.start);
    }
    // To the right the start may come as far as the inclusive end, which leaves one frame. With
    // key points it stops one frame before the first: an offset of 10 allows 9.
    return std::min(d, o.sections.empty() ? o.end - o.start : o.sections.front() - 1);
}

int32_t clampEnd(Edit::Scene& scene, const Edit::Object& o, int32_t d)
{
    // Shortening stops at one frame, or one frame past the last key point. With start 100, last
    // offset 20 and end 150 the limit is 120 - 150 + 1 = -29, so the end stops at 121.
    if (d <= 0)
        return std::max(d, o.sections.empty() ? o.start - o.end : o.start + o.sections.back() - o.end + 1);
    const Edit::Object* next = nextOnLayer(scene, o);
    return next ? std::min(d, next->start - o.end - 1) : d;
}

// A short edit transaction of one drag step: the scene index is rebuilt, the settings
// window recounts its sections and the time window refreshes.
struct DragStep {
    // The flags are set on the section after beginEdit has opened it. There is no closing call
    // here, so callers hold a step in a block of its own and compare s.lastFrame only after that
    // block.
    explicit DragStep(Edit::EditService& edit, bool rebuild)
    {
        edit.beginEdit(section);
        section.rebuildScene = rebuild;
        section.resetSectionDisplay = true;
        section.refreshTimeSetting = true;
    }
    Edit::UpdateSection section;
};

} // namespace

// The start values stay at the press while the current values advance by what was really applied,
// so their difference is the displacement so far.
void EditLayerObjectControl::beginDrag(int32_t dragMode, int32_t x, int32_t y)
{
    auto& s = scene();
    mode = dragMode;
    subMode = 0;
    savedLayer = s.displayLayer;
    savedFrame = s.displayFrame;
    startLayer = currentLayer = view().layerAt(std::max(0, y));
    startFrame = currentFrame = view().frameAt(x);
    if (mode >= kDragStart && mode <= kDragBoundary)
        showTimeTooltip();
}

// beginDrag must come first because the mode it sets is read below. Snapshots and bounds are taken
// before any step edits the scene. The drag does not update bounds afterwards, which is why
// applyMove and findFreeOffset add the displacement so far to it.
void EditLayerObjectControl::beginEditDrag(int32_t dragMode, int32_t x, int32_t y)
{
    auto& s = scene();
    beginDrag(dragMode, x, y);
    if (undo) {
        undo->openStep();
        for (const auto& o : s.selection.objects)
            undo->addObjectUpdate(o);
    }
    Edit::ObjectBounds::compute(bounds, s.selection.objects);
    // Shift is read once here, so the choice lasts for the whole drag. A press left of the key
    // point gives 1, which carries the start side along; a press on it or to its right gives 2,
    // which carries the end side.
    if (mode == kDragBoundary && shiftHeld() && hover.object && hover.boundary > 0)
        subMode = x >= view().px(boundaryFrame(*hover.object, hover.boundary)) ? 2 : 1;
    // One entry per selected object, in selection order; notifyEdgeChange pairs them by index. The
    // list stays empty for the other modes, and that makes notifyEdgeChange do nothing.
    pressEdges.clear();
    if (mode == kDragStart || mode == kDragEnd)
        for (const auto& o : s.selection.objects)
            pressEdges.push_back(mode == kDragStart ? o->start : o->end);
}

bool EditLayerObjectControl::onDragKeyDown(uint32_t key)
{
    if (mode < kDragMove || mode > kDragBoundary)
        return false;
    int32_t delta = 0;
    if (key == Platform::VirtualKey::kLeft)
        delta = -1;
    else if (key == Platform::VirtualKey::kRight)
        delta = 1;
    else
        return false;
    // applyMove advances currentFrame itself. The other three return the distance they really
    // applied, possibly 0, and it is added here so that the next mouse step is measured from the
    // true position.
    if (mode == kDragMove) {
        const int32_t before = currentFrame;
        applyMove(0, delta);
        (void)before;
    } else {
        currentFrame += mode == kDragStart ? resizeStart(delta) : mode == kDragEnd ? resizeEnd(delta) : moveBoundary(delta);
    }
    return true;
}

int32_t EditLayerObjectControl::snapDrag(int32_t delta)
{
    if (!hover.object || !edit->layerObjectMoveSnap)
        return delta;
    const TimelineView v = view();
    const Edit::Object& o = *hover.object;
    const int32_t r = snapRange(v);
    // The offset starts at the full range, and a magnitude still equal to r at the end counts as
    // no snap. Only the hovered object is matched; the rest of the selection follows its delta.
    int32_t offset = r;
    auto& s = scene();
    const bool grid = owner.tempoGrid != 0;
    switch (mode) {
    case kDragMove:
        findSnap(s, v, grid, o.start + delta, offset);
        // The end is inclusive, so the visible right edge is the boundary at end + 1.
        findSnap(s, v, grid, o.end + 1 + delta, offset);
        break;
    case kDragStart:
        findSnap(s, v, grid, o.start + delta, offset);
        break;
    case kDragEnd:
        findSnap(s, v, grid, o.end + 1 + delta, offset);
        break;
    case kDragBoundary:
        findSnap(s, v, grid, (hover.boundary <= 0 ? o.start : boundaryFrame(o, hover.boundary)) + delta, offset);
        break;
    default:
        return delta;
    }
    return std::abs(offset) < r ? delta + offset : delta;
}

void EditLayerObjectControl::dragMove(int32_t x, int32_t y)
{
    auto& s = scene();
    if (s.selection.objects.empty()) {
        mouseService->currentCursor = Cursor::Forbidden;
        return;
    }
    const TimelineView v = view();
    // Both deltas are what is still missing, not the whole drag. With rows 30 high, y = 100 and
    // first row 2, the target is layer 97 / 30 + 2 = 5; from current layer 4 that leaves 1.
    int32_t dl = (y - 3) / layerHeight + s.displayLayer - currentLayer;
    int32_t df = snapDrag(v.frameAt(x) - currentFrame);
    // Shift holds the move to one axis, chosen by the larger total distance in pixels. At zoom
    // 20000, 30 frames are 60 pixels and lose against three layers of 30; df then takes the
    // selection back to its press frame.
    if (shiftHeld()) {
        const int64_t tf = int64_t(currentFrame) - startFrame + df;
        const int64_t tl = int64_t(currentLayer) - startLayer + dl;
        if ((std::llabs(tf) * v.zoom + 5000) / 10000 < std::llabs(tl) * layerHeight)
            df = startFrame - currentFrame;
        else
            dl = startLayer - currentLayer;
    }
    const int32_t height = fullRect.height;
    const int32_t maxFirst = std::max(0, owner.layerRange - owner.visibleLayers);
    // The old view position is kept to notice scrolling. The view changes before applyMove runs,
    // so the search for a free place already uses the new first frame.
    const int32_t firstLayer = s.displayLayer, firstFrame = s.displayFrame;
    if (y < 0)
        s.displayLayer = std::max(0, s.displayLayer + y / layerHeight);
    else if (y >= height - layerHeight)
        s.displayLayer = std::min(maxFirst, s.displayLayer + 1 + (y - layerHeight - height) / layerHeight);
    s.displayFrame = owner.getAutoScrollFrame(x);
    // Nothing moved, yet the view scrolled under the mouse: show it.
    if (!applyMove(dl, df) && (s.displayLayer != firstLayer || s.displayFrame != firstFrame))
        owner.redraw(false, true, true, false, -1);
}

bool EditLayerObjectControl::applyMove(int32_t dl, int32_t df)
{
    auto& s = scene();
    if (s.selection.objects.empty())
        return false;
    const int32_t movedLayers = currentLayer - startLayer, movedFrames = currentFrame - startFrame;
    // bounds dates from the press, so the displacement is added before the outermost layers are
    // held inside the range. With 100 layers and the highest now at 98, a dl of 3 becomes 1.
    const int32_t highest = bounds.maxLayer + movedLayers, lowest = bounds.minLayer + movedLayers;
    if (highest + dl > owner.layerRange - 1)
        dl = owner.layerRange - 1 - highest;
    if (lowest + dl < 0)
        dl = -lowest;
    if (dl == 0 && df == 0)
        return false;
    if (bounds.minFrame + movedFrames + df < 0)
        df = -(bounds.minFrame + movedFrames);
    // findFreeOffset changes dl and df in place. After each failure it has moved dl one layer
    // nearer to zero and restored this value, or cleared df once dl is zero, so the loop ends.
    const int32_t requested = df;
    while (!findFreeOffset(dl, df, requested)) {
        if (dl == 0 && df == 0) {
            owner.scrollTo(s.displayLayer, s.displayFrame);
            return false;
        }
    }
    const int32_t lastFrame = s.lastFrame;
    std::vector<int32_t> layersBefore;
    {
        DragStep step(*edit, true);
        for (const auto& o : s.selection.objects) {
            layersBefore.push_back(o->layer);
            if (dl != 0)
                s.placeObject(o, o->layer + dl);
            o->start += df;
            o->end += df;
            s.getLayerEntry(o->layer).markMoved(*o);
        }
    }
    currentLayer += dl;
    currentFrame += df;
    // One row is enough only if no layer changed, the selection lies on one layer, the scene's end
    // stayed and no selected object has a layer range. The scene's end and the ranges are painted
    // in other rows too.
    const auto& first = s.selection.objects.front();
    const bool oneLayer = std::all_of(s.selection.objects.begin(), s.selection.objects.end(),
        [&](const Edit::ObjectRef& o) { return o->layer == first->layer; });
    if (dl == 0 && oneLayer && s.lastFrame == lastFrame && !s.selection.hasLayerRangeObject)
        owner.refresh(first->layer);
    else
        owner.refresh(-1);
    return true;
}

// Looks for the free position nearest to the wanted one, to the left and to the right. Offsets
// count from the press bounds: an extent of 20 to 29 wanted at +35 meets an object at 50 to 79, so
// the candidates are +20 and +60, and +20 is nearer.
bool EditLayerObjectControl::findFreeOffset(int32_t& dl, int32_t& df, int32_t requested)
{
    auto& s = scene();
    const int64_t movedFrames = int64_t(currentFrame) - startFrame;
    const int32_t shiftLayers = currentLayer - startLayer + dl;
    const int64_t target = movedFrames + df;
    const int64_t S = bounds.minFrame, E = bounds.maxFrame;
    const int64_t first = s.displayFrame, visible = owner.visibleFrames;

    // Moves a toward zero until the candidate base + a collides with nothing; false when a
    // reaches zero first.
    auto search = [&](int64_t a, int64_t base, int64_t& found) {
        // Each collision moves a past the blocker and starts again with the first layer, since the
        // new place may collide on a layer already checked. Every jump brings a strictly closer to
        // zero, so the search ends.
        while (a != 0) {
            bool hit = false;
            for (const auto& [layer, extent] : bounds.layers) {
                const auto [es, ee] = extent;
                const int64_t x = base + a;
                if (a < 0 && es + x < 0) {
                    a = std::min<int64_t>(0, -(es + base));
                    hit = true;
                    break;
                }
                const auto& entry = s.getLayerEntry(layer + shiftLayers);
                const int64_t lo = es + x, hi = ee + x;
                const Edit::Object* blocker = nullptr;
                for (size_t i = entry.lowerBound(int32_t(std::clamp<int64_t>(lo, INT32_MIN, INT32_MAX)));
                     i < entry.objects.size() && entry.objects[i]->start <= hi; ++i) {
                    const auto& o = entry.objects[i];
                    // Selected objects move together and cannot block each other.
                    if (o->selected || o->end < lo)
                        continue;
                    blocker = o.get();
                    // Going left, the first overlap decides the jump. Going right, the loop runs
                    // on to the last overlap, so one jump clears them all.
                    if (a > 0)
                        break;
                }
                if (!blocker)
                    continue;
                a = a > 0 ? std::max<int64_t>(0, blocker->start - 1 - ee - base)
                          : std::min<int64_t>(0, blocker->end + 1 - es - base);
                hit = true;
                break;
            }
            if (!hit) {
                found = base + a;
                return true;
            }
        }
        return false;
    };

    int64_t p1 = 0, p2 = 0;
    // The left search ends where the selection would start before frame 0 or its end would leave
    // the view on the left; the right search ends where its start would leave the view on the
    // right.
    const int64_t leftA = std::max<int64_t>(0, std::min(S, E - first) + target);
    const bool left = search(leftA, target - leftA, p1);
    const int64_t rightA = std::min<int64_t>(0, S - visible - first + target);
    const bool right = search(rightA, target - rightA, p2);
    if (!left && !right) {
        if (dl != 0) {
            dl += dl > 0 ? -1 : 1;
            df = requested;
        } else {
            df = 0;
        }
        return false;
    }
    // On equal distances the right candidate wins. The result counts from the press, so the
    // displacement already applied is subtracted to get this step's df.
    int64_t chosen = left && !right ? p1 : !left && right ? p2 : (std::llabs(p1 - target) < std::llabs(p2 - target) ? p1 : p2);
    df = int32_t(chosen - movedFrames);
    return true;
}

void EditLayerObjectControl::refreshAfterResize(bool lastFrameChanged)
{
    auto& s = scene();
    if (s.selection.objects.size() == 1 && !lastFrameChanged && !s.selection.hasLayerRangeObject)
        owner.refresh(s.selection.objects.front()->layer);
    else
        owner.refresh(-1);
    showTimeTooltip();
}

int32_t EditLayerObjectControl::resizeStart(int32_t delta) { return resizeEdges(delta, true); }

int32_t EditLayerObjectControl::resizeEnd(int32_t delta) { return resizeEdges(delta, false); }

int32_t EditLayerObjectControl::resizeEdges(int32_t delta, bool startEdge)
{
    auto& s = scene();
    if (s.selection.objects.empty())
        return 0;
    auto clamp = [&](const Edit::Object& o, int32_t d) { return startEdge ? clampStart(s, o, d) : clampEnd(s, o, d); };
    // The first object's limit applies to all; each other object is held by its own too.
    const auto& head = s.selection.objects.front();
    const int32_t d = clamp(*head, delta);
    if (d == 0)
        return 0;
    const int32_t lastFrame = s.lastFrame;
    {
        DragStep step(*edit, true);
        for (const auto& o : s.selection.objects) {
            // With -10 asked and a gap of 6 before the first object, d is -6; another object with
            // a gap of 2 moves by -2 only. The caller gets d, whatever the others did.
            const int32_t own = o == head ? d : clamp(*o, d);
            if (own == 0)
                continue;
            if (startEdge) {
                // Key points keep their frames.
                o->start += own;
                for (auto& offset : o->sections)
                    offset -= own;
            } else {
                o->end += own;
            }
            s.getLayerEntry(o->layer).markMoved(*o);
        }
    }
    refreshAfterResize(s.lastFrame != lastFrame);
    return d;
}

// Moves key point k of the single selected object. In subMode 1 the start and the key points up to
// k move with it, in subMode 2 the later key points and the end do.
int32_t EditLayerObjectControl::moveBoundary(int32_t delta)
{
    auto& s = scene();
    if (s.selection.objects.size() != 1 || !hover.object || hover.boundary < 1)
        return 0;
    const Edit::ObjectRef object = hover.object;
    Edit::Object& o = *object;
    const int32_t n = int32_t(o.sections.size()), k = hover.boundary;
    if (k > n)
        return 0;
    const int32_t b = boundaryFrame(o, k);
    // The key point keeps a frame between itself and both neighbours' positions. With start 100,
    // offsets 20 and 50 and k = 1, b is 120 and the range is -19 to 29.
    int32_t low = (k == 1 ? o.start + 1 : boundaryFrame(o, k - 1) + 1) - b;
    int32_t high = (k < n ? boundaryFrame(o, k + 1) - 1 : o.end - 1) - b;
    if (subMode == 1) {
        const Edit::Object* previous = previousOnLayer(s, o);
        low = previous ? previous->end - o.start + 1 : -o.start;
    } else if (subMode == 2) {
        const Edit::Object* next = nextOnLayer(s, o);
        high = next ? next->start - o.end - 1 : 2000000000;
    }
    // Both limits are widened to include 0, so std::clamp gets an ordered range and a tight spot
    // never forces a movement.
    const int32_t d = std::clamp(delta, std::min(low, 0), std::max(high, 0));
    if (d == 0)
        return 0;
    const int32_t lastFrame = s.lastFrame;
    {
        // A lone key point changes neither start nor end, so the scene index needs no rebuild and
        // the object is not marked as moved.
        DragStep step(*edit, subMode != 0);
        if (subMode == 0) {
            o.sections[size_t(k) - 1] += d;
        } else if (subMode == 1) {
            o.start += d;
            // Offsets count from the start, so the key points after k give back d to stay on their
            // frames.
            for (int32_t i = k; i < n; ++i)
                o.sections[size_t(i)] -= d;
        } else {
            for (int32_t i = k - 1; i < n; ++i)
                o.sections[size_t(i)] += d;
            o.end += d;
        }
        if (subMode != 0)
            s.getLayerEntry(o.layer).markMoved(o);
    }
    refreshAfterResize(s.lastFrame != lastFrame);
    return d;
}

void EditLayerObjectControl::showTimeTooltip()
{
    if (!owner.showMoveObjectTime || !hover.object || hover.part == kPartBody)
        return;
    const auto& s = scene();
    const Edit::Object& o = *hover.object;
    // The right edge is shown as the first frame after the object, because the end is inclusive.
    const int32_t b = hover.part == kPartStartEdge ? o.start
        : hover.part == kPartEndEdge              ? o.end + 1
                                                  : boundaryFrame(o, hover.boundary);
    const int32_t rate = std::max(1, s.videoRate), scale = std::max(1, s.videoScale);
    const std::u16string text = System::formatFrameTimeCode(b, scale, rate) + u" ( " +
        System::formatFrameMinutes(int64_t(b) - o.start, scale, rate) + u" )";
    int sx = fullRect.x + view().px(b), sy = fullRect.y + (o.layer - s.displayLayer + 1) * layerHeight + 3;
    if (window)
        window->clientToScreen(sx, sy);
    Window::ToolTips::show(sx, sy, text, 0);
    timeTooltipShown = true;
}

// Tells the input effects that an edge has moved, passing the edge's position at the press. It
// needs mode and pressEdges as beginEditDrag left them, and a selection of unchanged size and
// order.
void EditLayerObjectControl::notifyEdgeChange()
{
    auto& s = scene();
    if (pressEdges.empty() || s.selection.objects.size() != pressEdges.size())
        return;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    // The inputs' snapshots join the drag's step, still open since the press: opening a step
    // of their own would drop the objects' snapshots taken then, and Ctrl+Z would leave the
    // objects at their dragged lengths. This transaction's end commits the whole step.
    section.undoStepOpen = undo && undo->isRecording();
    // Texts fitted to their length run their script blocks here: all of them share one limit.
    Effect::ScriptTimeScope scriptTime;
    for (size_t i = 0; i < s.selection.objects.size(); ++i) {
        const auto& o = s.selection.objects[i];
        if (o->effects.empty() || o->effects.front()->type != Effect::EffectBase::kInput)
            continue;
        Effect::EffectRequest request;
        request.code = mode == kDragStart ? Effect::EffectRequest::kStartMoved : Effect::EffectRequest::kEndMoved;
        request.edit = &section;
        request.object = o.get();
        request.effect = o->effects.front();
        request.argument = pressEdges[i];
        o->effects.front()->onRequest(request);
    }
}

} // namespace Component
