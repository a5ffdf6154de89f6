#pragma once
// The arithmetic every part of the timeline shares: frames to pixels and back, the rows,
// the zoom steps, the tempo grid's periods and the ruler's tick step. Pixels are rounded
// to the nearest column and frames truncated toward zero, in 64-bit integers, so that a
// bar, the ruler and the cursor always meet on the same column.
#include <cstdint>

namespace Edit {
class Scene;
}

namespace Component {

struct TimelineView {
    int32_t firstFrame = 0;
    int32_t firstLayer = 0;
    int32_t zoom = 10000; // 10000: one pixel per frame
    int32_t layerHeight = 30;

    int32_t px(int64_t frame) const { return int32_t((int64_t(zoom) * (frame - firstFrame) + 5000) / 10000); }
    int32_t frameAt(int64_t x) const { return int32_t(x * 10000 / zoom + firstFrame); }
    int32_t layerAt(int32_t y) const { return y / layerHeight + firstLayer; }
    // Frames that a number of pixels spans (the snap range and the wheel step use it).
    int32_t framesOf(int64_t pixels) const { return int32_t(pixels * 10000 / zoom); }
};

namespace TimelineZoom {
// The table position of a zoom, -1 when it is not one of the steps.
int32_t indexOf(int32_t zoom);
// The zoom a number of steps away, clamped to the table; from a value outside the table the
// position counts from -1, so one step up is the smallest zoom.
int32_t step(int32_t zoom, int32_t steps);
} // namespace TimelineZoom

// The tempo grid of a scene as the view shows it: lines every period frames from the first
// beat, beat lines when a beat is wide enough on screen, else bar lines, else none.
struct TempoLines {
    double period = 0;    // frames between lines
    double firstBeat = 0; // frame of the first beat
    int32_t every = 1;    // lines per period unit: 1 for beats, the bar length for bars
    bool beats = false;   // beat lines (every bar-th one drawn stronger)
    bool valid = false;
};
// The lines drawn: beats when a beat spans at least minPixels, bars when the bar has at
// least two beats and spans that much.
TempoLines tempoLines(const Edit::Scene& scene, const TimelineView& view, int32_t minPixels);
// The tempo line nearest a frame for snapping (beats wider than 5 pixels, else bars), or -1.
int32_t findTempoLine(const Edit::Scene& scene, const TimelineView& view, int32_t frame);

// The ruler's minor tick step in frames: ten interface pixels, at least one frame, so that
// no scale or zoom can stop the tick loop from advancing.
int32_t rulerMinorStep(float interfaceScale, int32_t zoom);

// Wheel turns counted in notches of 120: smaller deltas (touchpads, fine wheels) add up
// until they make a notch, so a slow swipe scrolls as far as a turn of the same length.
class WheelNotches {
public:
    // The whole notches now complete: positive away from the user, negative toward.
    int32_t add(int32_t delta)
    {
        rest += delta;
        const int32_t notches = rest / 120;
        rest -= notches * 120;
        return notches;
    }

private:
    int32_t rest = 0;
};

// Rounds half away from zero.
inline double nearest(double v) { return v < 0 ? -static_cast<double>(int64_t(-v + 0.5)) : static_cast<double>(int64_t(v + 0.5)); }

} // namespace Component
