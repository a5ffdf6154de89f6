/*
 * Derives the zoom steps, the tempo grid and the ruler's tick step from the scene and the view.
 * Drawing and snapping both take their beat lengths from periodsOf and measure them on screen with
 * spanPixels, but each applies its own width limit.
 */
#include "component/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

#include "edit/Scene.h"
#include "system/StartupTables.h"

namespace Component {

namespace TimelineZoom {

int32_t indexOf(int32_t zoom)
{
    const auto& steps = System::StartupTables::frameZoomSteps;
    auto it = std::find(steps.begin(), steps.end(), zoom);
    return it == steps.end() ? -1 : int32_t(it - steps.begin());
}

int32_t step(int32_t zoom, int32_t steps)
{
    const auto& table = System::StartupTables::frameZoomSteps;
    const int32_t last = int32_t(table.size()) - 1;
    return table[size_t(std::clamp(indexOf(zoom) + steps, 0, last))];
}

} // namespace TimelineZoom

namespace {

struct Periods {
    double beat = 0;
    double first = 0;
    int32_t bar = 0;
    bool rated = false; // the rate and the tempo give a period at all
};

// The beat is counted in frames: rate 30, scale 1 and tempo 120 give 1800 / 120 = 15. The negated
// comparisons also turn away NaN, and rated then stays false, so callers never divide by a missing
// period.
Periods periodsOf(const Edit::Scene& scene)
{
    Periods p;
    const double r60 = double(scene.videoRate) * 60.0;
    const double qb = double(scene.videoScale) * double(scene.tempoBpm);
    p.bar = scene.tempoBeat;
    if (!(r60 > 0) || !(qb > 0))
        return p;
    p.rated = true;
    p.beat = r60 / qb;
    p.first = double(float(scene.videoRate) * scene.tempoOffset / float(scene.videoScale));
    return p;
}

// Measured between whole frames from the first beat, with the same rounding to columns as
// everything else that uses px.
int32_t spanPixels(const TimelineView& view, double period, double first)
{
    return view.px(int64_t(period + first)) - view.px(int64_t(first));
}

} // namespace

TempoLines tempoLines(const Edit::Scene& scene, const TimelineView& view, int32_t minPixels)
{
    TempoLines lines;
    const Periods p = periodsOf(scene);
    if (!p.rated)
        return lines;
    lines.firstBeat = p.first;
    if (spanPixels(view, p.beat, p.first) >= minPixels) {
        lines.period = p.beat;
        lines.every = std::max(0, p.bar);
        lines.beats = true;
        // At zoom 1000 a beat of 15 frames spans 2 pixels and a bar of four spans 6, so with
        // minPixels 5 and the first beat at 0 only bar lines remain, every 60 frames.
        lines.valid = true;
    } else if (p.bar >= 2 && spanPixels(view, p.beat * p.bar, p.first) >= minPixels) {
        lines.period = p.beat * p.bar;
        lines.every = p.bar;
        lines.valid = true;
    }
    return lines;
}

int32_t findTempoLine(const Edit::Scene& scene, const TimelineView& view, int32_t frame)
{
    const Periods p = periodsOf(scene);
    if (!p.rated)
        return -1;
    double period = 0;
    if (spanPixels(view, p.beat, p.first) > 5)
        period = p.beat;
    else if (p.bar > 0 && spanPixels(view, p.beat * p.bar, p.first) > 5)
        period = p.beat * p.bar;
    else
        return -1;
    // With a period of 15 from frame 0, frame 40 gives 2.67, rounds to 3 and lands on 45.
    return int32_t(nearest((frame - p.first) / period) * period + p.first);
}

int32_t rulerMinorStep(float interfaceScale, int32_t zoom)
{
    const int64_t pixels = int64_t(nearest(double(interfaceScale) * 10.0));
    // Scale 1 gives 10 frames at zoom 10000 and 2 at 50000. At 200000 the division yields 0, which
    // the lower limit raises to 1.
    return int32_t(std::max<int64_t>(1, pixels * 10000 / std::max(1, zoom)));
}

} // namespace Component
