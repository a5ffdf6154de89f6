#pragma once
// The times the animated filters read from their section: the length of one frame, the
// seconds since the object's start, and the progress of a fade in at the start and out at
// the end (shared by the opacity fade, the wipe and the sound fade).
#include <algorithm>

#include "render/RenderSection.h"

namespace Effect::FilterTime {

// Seconds of one frame of the section's scene (scale / rate); 0 without a scene or a rate.
inline double frameSeconds(const Render::RenderSection& section)
{
    const Edit::Scene* scene = section.scene;
    return scene && scene->videoRate > 0 ? double(scene->videoScale) / double(scene->videoRate) : 0.0;
}

// Seconds from the object's start to the section's fractional frame position.
inline double sinceStart(const Render::RenderSection& section)
{
    return (section.time - section.start) * frameSeconds(section);
}

struct Fade {
    double gain = 1.0;     // 0 .. 1
    bool fadingIn = false; // the gain comes from the fade in
    bool fadingOut = false; // the fade out lowered it (it wins over the fade in)
};

// elapsed: seconds since the fade in starts; remaining: seconds to the end. A length of 0
// (or less) switches its side off.
inline Fade fade(double elapsed, double remaining, double in, double out)
{
    Fade f;
    if (in > 0 && elapsed < in) {
        f.gain = std::clamp(elapsed / in, 0.0, 1.0);
        f.fadingIn = true;
    }
    if (out > 0 && remaining < out) {
        f.gain = std::min(f.gain, std::clamp(remaining / out, 0.0, 1.0));
        f.fadingIn = false;
        f.fadingOut = true;
    }
    return f;
}

// The picture fades of an object: in from its start shifted by the frame offset, out to
// its end frame itself.
inline Fade objectFade(const Render::RenderSection& section, double in, double out)
{
    const double t = frameSeconds(section);
    return fade((section.time - section.start - section.frameOffset) * t, (section.end - section.time) * t, in, out);
}

} // namespace Effect::FilterTime
