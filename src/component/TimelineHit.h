#pragma once
// What lies under the mouse on the object rows and where a moved frame snaps to. Free
// functions over a scene and a view, so that the object area, its menus and its drops and
// the tests all use one rule.
#include <cstdint>

#include "component/TimelineGeometry.h"
#include "edit/Object.h"

namespace Edit {
class Scene;
}

namespace Component {

enum HitPartKind : int32_t { kPartBody = 0, kPartStartEdge = 1, kPartEndEdge = 2, kPartBoundary = 3 };

struct HitPart {
    int32_t part = kPartBody;
    int32_t boundary = -1;
};

// Boundary k of an object: its start for 0, the k-th key point inside it, and the frame
// after its end beyond the last.
int32_t boundaryFrame(const Edit::Object& object, int32_t k);
// Whether the object's layer is locked.
bool isOnLockedLayer(Edit::Scene& scene, const Edit::Object& object);

// The object of the row at y whose start or end lies nearest the column x, within eight
// pixels either way; none when there is none.
Edit::ObjectRef hitObject(Edit::Scene& scene, const TimelineView& view, int32_t x, int32_t y);
// The inner boundary nearest the column x, when it lies within eight pixels; else -1.
int32_t findSectionBoundary(const Edit::Object& object, const TimelineView& view, int32_t x);
// Which part of the object the column x grabs.
HitPart hitPart(Edit::Scene& scene, const Edit::Object& object, const TimelineView& view, int32_t x);

// The snap range in frames: about eight pixels.
inline int32_t snapRange(const TimelineView& view) { return 80000 / view.zoom + 1; }
// Looks for an edge, a key point, a tempo line (with the grid on) or the cursor strictly
// nearer to frame than |offset|; on success offset becomes (candidate - frame). Selected
// objects are skipped, so a moved selection never snaps to itself.
void findSnap(Edit::Scene& scene, const TimelineView& view, bool tempoGrid, int32_t frame, int32_t& offset);
// A frame snapped with the full range (drops and menus do, whatever the option says).
int32_t snapFrame(Edit::Scene& scene, const TimelineView& view, bool tempoGrid, int32_t frame);

} // namespace Component
