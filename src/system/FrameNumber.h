#pragma once
// The frame that a position counted in frames falls on.
#include <cmath>

namespace System {

// The nearest frame, halves away from zero. Positions reach here through seconds (frames
// times scale / rate, and back), which leaves them a hair beside where they belong: the 31st
// frame at half speed arrives as 15.499999999999998, not 15.5. No speed, start or rate asks
// for a millionth of a frame, so the position is rounded to that first.
inline double nearestFrame(double frames)
{
    return std::round(std::round(frames * 1e6) / 1e6);
}

} // namespace System
