/*
 * Finds the object under a point, the part of it that is grabbed, and the frame a move should snap
 * to. hitObject picks the object, then hitPart weighs its edges against the key point that
 * findSectionBoundary returns. Tolerances are set in pixels and turned into frames through the
 * view, so they feel the same at different zooms.
 */
#include "component/TimelineHit.h"

#include <cstdlib>

#include "edit/Scene.h"

namespace Component {

// Sections are offsets from the start. With start 100, sections 20 and 50 and end 199, boundaries
// 0 to 3 are 100, 120, 150 and 200.
int32_t boundaryFrame(const Edit::Object& object, int32_t k)
{
    if (k <= 0)
        return object.start;
    if (size_t(k) <= object.sections.size())
        return object.start + object.sections[size_t(k) - 1];
    return object.end + 1;
}

bool isOnLockedLayer(Edit::Scene& scene, const Edit::Object& object)
{
    const auto& layer = scene.getLayerEntry(object.layer).layer;
    return layer && layer->lock;
}

Edit::ObjectRef hitObject(Edit::Scene& scene, const TimelineView& view, int32_t x, int32_t y)
{
    // Needed before layerAt, whose division truncates toward zero: y -5 would otherwise count as
    // the first visible row.
    if (y < 0)
        return {};
    const int32_t layer = view.layerAt(y);
    if (layer < 0 || size_t(layer) >= scene.layers.size())
        return {};
    return scene.getLayerEntry(layer).findNearestObject(view.frameAt(x - 8), view.frameAt(x + 8));
}

int32_t findSectionBoundary(const Edit::Object& object, const TimelineView& view, int32_t x)
{
    const int32_t n = int32_t(object.sections.size());
    if (n == 0)
        return -1;
    const int32_t f = view.frameAt(x);
    const int32_t i = object.getSectionIndex(f);
    int32_t k = 1;
    // In the first section the only inner boundary at hand is number 1. Further on, the nearer
    // side wins and a tie goes left. The test i < n keeps the object's end from being taken for a
    // key point.
    if (i > 0) {
        const int64_t right = std::llabs(int64_t(f) - boundaryFrame(object, i + 1));
        const int64_t left = std::llabs(int64_t(f) - boundaryFrame(object, i));
        k = (right < left && i < n) ? i + 1 : i;
    }
    const int32_t b = boundaryFrame(object, k);
    return (b >= view.frameAt(x - 8) && b <= view.frameAt(x + 8)) ? k : -1;
}

HitPart hitPart(Edit::Scene& scene, const Edit::Object& object, const TimelineView& view, int32_t x)
{
    // A locked layer offers no edges or key points to drag, only the body.
    if (isOnLockedLayer(scene, object))
        return {kPartBody, -1};
    const int32_t k = findSectionBoundary(object, view, x);
    const int32_t g = x - view.px(object.start);
    const int32_t h = view.px(int64_t(object.end) + 1) - x;
    // Within 8 pixels of an edge, the edge and the key point compete. An edge must be strictly
    // nearer to win, so with both 4 pixels away the key point is grabbed. g is negative for an x
    // left of the object and then counts as the start edge.
    if (g < 9 || h < 9) {
        if (k < 0)
            return {g < h ? kPartStartEdge : kPartEndEdge, -1};
        const int32_t e = std::abs(view.px(boundaryFrame(object, k)) - x);
        if (g < h && g < e)
            return {kPartStartEdge, -1};
        if (g >= h && h < e)
            return {kPartEndEdge, -1};
        return {kPartBoundary, k};
    }
    return k < 0 ? HitPart{kPartBody, -1} : HitPart{kPartBoundary, k};
}

// The incoming offset serves only as a limit. best shrinks with each find, which narrows the
// search in later layers. As a tie changes nothing, object edges come before the tempo line and
// that before the cursor.
void findSnap(Edit::Scene& scene, const TimelineView& view, bool tempoGrid, int32_t frame, int32_t& offset)
{
    int64_t best = std::llabs(offset);
    auto consider = [&](int64_t candidate) {
        const int64_t d = std::llabs(candidate - frame);
        if (d < best) {
            best = d;
            offset = int32_t(candidate - frame);
        }
    };
    for (int32_t layer = 0; layer <= scene.lastLayer && best > 0; ++layer) {
        if (size_t(layer) >= scene.layers.size())
            break;
        const auto& entry = scene.getLayerEntry(layer);
        const int64_t low = int64_t(frame) - best, high = int64_t(frame) + best;
        // Limited to INT32_MIN before the cast, because frame - best may fall below the 32-bit
        // range.
        for (size_t i = entry.lowerBound(int32_t(std::max<int64_t>(low, INT32_MIN))); i < entry.objects.size(); ++i) {
            const auto& o = *entry.objects[i];
            // Ends the row early, which relies on its objects being in order of start.
            if (o.start > high)
                break;
            if (o.selected)
                continue;
            consider(o.start);
            for (int32_t s : o.sections)
                consider(int64_t(o.start) + s);
            consider(int64_t(o.end) + 1);
        }
    }
    if (tempoGrid) {
        const int32_t line = findTempoLine(scene, view, frame);
        if (line >= 0)
            consider(line);
    }
    consider(scene.cursorFrame);
}

int32_t snapFrame(Edit::Scene& scene, const TimelineView& view, bool tempoGrid, int32_t frame)
{
    const int32_t r = snapRange(view);
    // Starting at r means that an unchanged offset signals no find. At zoom 10000 r is 9, so frame
    // 100 with an edge at 95 gets offset -5 and returns 95.
    int32_t offset = r;
    findSnap(scene, view, tempoGrid, frame, offset);
    return std::abs(offset) < r ? frame + offset : frame;
}

} // namespace Component
