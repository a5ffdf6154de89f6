#pragma once
// Where one frame lies in an object: the record every value query hands to a movement,
// and the part of the render engine's per-frame context that value queries read.
#include <cstdint>
#include <span>

namespace Effect {

struct SectionTime {
    int32_t index = 0;     // section index: middle points at or before the frame
    int32_t count = 1;     // number of sections: middle points + 1
    double elapsed = 0;    // frames since the section's first frame
    int32_t length = 1;    // frames of the section, at least 1
    double progress = 0;   // place in the whole object, 0 at its first frame and 1 at its last
};

// The object being evaluated and the frame: its first and last frame (the last inclusive),
// its middle points as ascending offsets from the start, the layer it sits on and the part
// being drawn (one character of a text drawn one by one, for example). The render engine's
// per-frame context derives from it, so every value query takes that context directly.
struct ObjectFrame {
    int32_t start = 0;
    int32_t end = 0;
    std::span<const int32_t> middles;
    int32_t layer = 0;
    int32_t part = 0;
    int32_t frame = 0;
    // The same frame as a real number: time control, and the in-between probes (a motion
    // path, the characters of a text along it, a script asking at a time), make it fractional.
    double time = 0;

    // Where the current values are taken: the time while it lies within a frame of the whole
    // frame, else the whole frame (a caller that moved only that).
    double exactFrame() const { return time > frame - 1.0 && time < frame + 1.0 ? time : double(frame); }

    // The record of a frame, sections counted by the middle points. The section index
    // comes from the frame truncated to an integer; elapsed and progress from the frame.
    SectionTime sectionTime(double frame) const;
    // The whole object as one section.
    SectionTime wholeTime(double frame) const;
    // Length in frames of section i from the boundaries, not clamped.
    int32_t sectionLength(int32_t i) const;
};

} // namespace Effect
