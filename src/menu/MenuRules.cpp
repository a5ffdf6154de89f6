/*
 * Computes the numbers the menus work with: parsed move amounts and presets, frame ranges and zoom
 * steps. The functions keep no state; bad input gives no value, a skipped entry or a limit of the
 * range. The timeline steps come from the zoom gauge's table, which must be sorted in ascending
 * order.
 */
#include "menu/MenuRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "control/TrackBarControl.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Menu::MenuRules {
namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Matches ^([0-9]+)([.]?[0-9]+|f)?$ and tells whether the suffix was "f".
bool matchAmount(std::u16string_view text, bool& frames)
{
    size_t i = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == 0)
        return false;
    frames = false;
    if (i == text.size())
        return true;
    if (text[i] == u'f')
        return (frames = true, i + 1 == text.size());
    // The point is optional, but digits must follow: "1." and "12a" both fail at the return below,
    // while "1.5" passes.
    if (text[i] == u'.')
        ++i;
    const size_t digits = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > digits && i == text.size();
}

} // namespace

// For example "1.5" at rate 30000 and scale 1001 gives 44.96, rounded to 45 frames, while "30f"
// gives 30 at any positive rate and scale.
std::optional<int32_t> customMoveFrames(std::u16string_view text, int32_t rate, int32_t scale)
{
    bool frames = false;
    if (!matchAmount(text, frames) || rate <= 0 || scale <= 0)
        return std::nullopt;
    // The trailing f is cut off because from_chars would stop at it and the end checks below would
    // fail.
    const std::string narrow(text.begin(), text.end() - (frames ? 1 : 0)); // digits and a point only
    if (frames) {
        int32_t count = 0;
        const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), count);
        if (error != std::errc() || end != narrow.data() + narrow.size())
            return std::nullopt;
        return count;
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), seconds);
    if (error != std::errc() || end != narrow.data() + narrow.size())
        return std::nullopt;
    const double count = std::round(seconds * rate / scale);
    // Checked before the cast, since converting a double outside the int32_t range is undefined.
    if (!std::isfinite(count) || count > 2147483647.0)
        return std::nullopt;
    return int32_t(count);
}

std::pair<int32_t, int32_t> rangeWithStart(int32_t start, int32_t end, int32_t current, int32_t lastFrame)
{
    (void)start;
    // An end at or after the new start is kept. Otherwise the range runs to the last frame: start
    // 50 with end 30 and last frame 100 gives 50 to 100.
    if (end >= 0 && current <= end)
        return {current, end};
    // Swapped so that start never exceeds end: current 120 with last frame 100 gives 100 to 120.
    if (current > lastFrame)
        return {lastFrame, current};
    return {current, lastFrame};
}

std::pair<int32_t, int32_t> rangeWithEnd(int32_t start, int32_t end, int32_t current)
{
    (void)end;
    // An unset start, or one after the new end, falls back to 0: start 80 with the end set at 50
    // gives 0 to 50.
    if (start >= 0 && start <= current)
        return {start, current};
    return {0, current};
}

int32_t scalePreviewZoom(int32_t zoom, double factor)
{
    // 100 times 1.1 gives 110, and 10 times 0.9 stays at 10. A zoom of 0, labelled WindowSize,
    // also comes out as 10.
    return int32_t(std::clamp(std::round(double(zoom) * factor), 10.0, 4000.0));
}

int32_t timelineZoomIn(int32_t zoom)
{
    const auto& steps = Control::ZoomGaugeControl::kZoomSteps;
    // The first step strictly above zoom, so a value between two steps also moves up; the largest
    // step stays where it is.
    const auto next = std::upper_bound(steps.begin(), steps.end(), zoom);
    return next == steps.end() ? steps.back() : *next;
}

int32_t timelineZoomOut(int32_t zoom)
{
    const auto& steps = Control::ZoomGaugeControl::kZoomSteps;
    const auto at = std::find(steps.begin(), steps.end(), zoom);
    // Testing for the first step also keeps at - 1 inside the table.
    if (at == steps.end() || at == steps.begin())
        return steps.front();
    return *(at - 1);
}

std::vector<int32_t> parsePreviewZoom(std::string_view text)
{
    std::vector<int32_t> zooms;
    size_t begin = 0;
    // The <= lets an empty text or a trailing comma run one last round with an empty entry; begin
    // then becomes size + 1 and the loop ends. "50, 100,,x,-5,0" gives 50, 100 and 0, with a
    // warning for x.
    while (begin <= text.size()) {
        size_t comma = text.find(',', begin);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view entry = text.substr(begin, comma - begin);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        if (!entry.empty()) {
            int32_t value = 0;
            const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
            if (error != std::errc() || end != entry.data() + entry.size())
                System::Log::warn("Menu::DisplayMenu", "PreviewZoom entry is no integer, skipped: %.*s",
                    int(entry.size()), entry.data());
            else if (value >= 0)
                zooms.push_back(value);
        }
        begin = comma + 1;
    }
    return zooms;
}

std::u16string previewZoomLabel(int32_t zoom)
{
    if (zoom == 0)
        return u"WindowSize";
    return System::Utf8ToWide(std::to_string(zoom)) + u"%";
}

} // namespace Menu::MenuRules
