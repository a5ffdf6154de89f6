// Number and time texts for the user interface, independent of the locale.
#include "system/Text.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace System {
namespace {

// Whole seconds (and hundredths) of |seconds|; values beyond the range of the clock
// are held at its end rather than overflowing.
struct ClockParts {
    bool negative;
    int64_t hours;
    int minutes;
    int seconds;
    int hundredths;
};

ClockParts splitClock(double value)
{
    ClockParts parts{};
    if (std::isnan(value))
        return parts;
    parts.negative = value < 0;
    constexpr double kMax = 9.0e15; // exact in a double, far beyond any timeline
    double magnitude = std::min(std::fabs(value), kMax);
    auto whole = static_cast<int64_t>(magnitude);
    parts.hours = whole / 3600;
    parts.minutes = static_cast<int>(whole / 60 % 60);
    parts.seconds = static_cast<int>(whole % 60);
    parts.hundredths = static_cast<int>(static_cast<int64_t>(std::min(magnitude * 100, kMax)) % 100);
    return parts;
}

} // namespace

std::u16string formatNumber(double value)
{
    // "%f" may need 309 digits before the point.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    trimNumberText(text);
    return Utf8ToWide(text);
}

std::u16string formatTime(double seconds)
{
    ClockParts p = splitClock(seconds);
    return formatText("%s%02" PRId64 ":%02d:%02d", p.negative ? "-" : "", p.hours, p.minutes, p.seconds);
}

std::u16string formatTimeCode(double seconds)
{
    ClockParts p = splitClock(seconds);
    return formatText("%s%02" PRId64 ":%02d:%02d.%02d", p.negative ? "-" : "", p.hours, p.minutes, p.seconds,
        p.hundredths);
}

} // namespace System
