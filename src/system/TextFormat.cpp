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

std::u16string clockText(const ClockParts& p)
{
    return formatText("%s%02" PRId64 ":%02d:%02d.%02d", p.negative ? "-" : "", p.hours, p.minutes, p.seconds,
        p.hundredths);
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

std::u16string formatTimeCode(double seconds) { return clockText(splitClock(seconds)); }

namespace {

// The clock of the time frame x scale / rate seconds, with the hundredths counted in whole
// numbers: 128 bits hold any frame times any scale times 100.
ClockParts splitFrameClock(int64_t frame, int64_t scale, int64_t rate)
{
    ClockParts p{};
    if (rate <= 0)
        return p;
    const __int128 product = __int128(frame) * scale;
    const auto magnitude = static_cast<unsigned __int128>(product < 0 ? -product : product);
    const unsigned __int128 hundredths = magnitude * 100 / static_cast<unsigned __int128>(rate);
    constexpr uint64_t kMaxSeconds = 9000000000000000; // as the clock of a double holds it
    const uint64_t whole = hundredths / 100 > kMaxSeconds ? kMaxSeconds : static_cast<uint64_t>(hundredths / 100);
    p.negative = product < 0;
    p.hours = static_cast<int64_t>(whole / 3600);
    p.minutes = static_cast<int>(whole / 60 % 60);
    p.seconds = static_cast<int>(whole % 60);
    p.hundredths = static_cast<int>(hundredths % 100);
    return p;
}

} // namespace

std::u16string formatFrameTimeCode(int64_t frame, int64_t scale, int64_t rate)
{
    return clockText(splitFrameClock(frame, scale, rate));
}

std::u16string formatFrameMinutes(int64_t frames, int64_t scale, int64_t rate)
{
    const ClockParts p = splitFrameClock(frames, scale, rate);
    return formatText("%s%02" PRId64 ":%02d.%02d", p.negative ? "-" : "", p.hours * 60 + p.minutes, p.seconds,
        p.hundredths);
}

} // namespace System
