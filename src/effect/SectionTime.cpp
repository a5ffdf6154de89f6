/*
 * Turns a frame number into its place within an object, by section or as a whole, with the
 * record's lengths raised to at least 1 so that start equal to end does not divide by zero.
 */
#include "effect/SectionTime.h"

#include <algorithm>
#include <cmath>

namespace Effect {

SectionTime ObjectFrame::sectionTime(double at) const
{
    SectionTime t;
    const int32_t whole = std::max(end - start, 1);
    const double offset = at - start;
    const int32_t frameOffset = static_cast<int32_t>(std::trunc(offset));
    // A frame on a middle point starts the next section.
    const auto upper = std::upper_bound(middles.begin(), middles.end(), frameOffset);
    // With start 100, end 200 and middles 30 and 70, frame 130 has offset 30: index 1, elapsed 0,
    // length 40 and progress 0.3.
    t.index = static_cast<int32_t>(upper - middles.begin());
    t.count = static_cast<int32_t>(middles.size()) + 1;
    const int32_t sectionStart = t.index == 0 ? 0 : middles[t.index - 1];
    t.elapsed = offset - sectionStart;
    int32_t length;
    if (middles.empty())
        length = end - start;
    else if (t.index == 0)
        length = middles.front();
    else if (t.index == t.count - 1)
        length = end - start - middles.back();
    else
        length = middles[t.index] - middles[t.index - 1];
    t.length = std::max(length, 1);
    t.progress = offset / whole;
    return t;
}

SectionTime ObjectFrame::wholeTime(double at) const
{
    SectionTime t;
    t.elapsed = at - start;
    t.length = std::max(end - start, 1);
    t.progress = t.elapsed / t.length;
    return t;
}

int32_t ObjectFrame::sectionLength(int32_t i) const
{
    const int32_t n = static_cast<int32_t>(middles.size());
    if (n == 0)
        return end - start;
    // An i out of range takes the nearest end section; middles 30 and 70 in 100 frames give 30, 40
    // and 30.
    if (i <= 0)
        return middles.front();
    if (i >= n)
        return end - middles.back() - start;
    return middles[i] - middles[i - 1];
}

} // namespace Effect
