#pragma once
// Text encodings, splitting and joining, number and time texts, name comparison,
// brace placeholders and the small curve solvers shared by movements and scripts.
//
// Wide text is UTF-16 (std::u16string). Narrow text is UTF-8; UTF-8 is also what this
// program calls the "ANSI code page" (logs, exception texts). Legacy files written in
// CP932 are decoded with legacyToWide. No function here throws on bad input.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {

// Encodings. Invalid UTF-8 sequences become U+FFFD; unpaired surrogates become U+FFFD.
void Utf8ToWide(std::u16string& out, std::string_view utf8);
std::u16string Utf8ToWide(std::string_view utf8);
void WideToUtf8(std::string& out, std::u16string_view wide);
std::string WideToUtf8(std::u16string_view wide);
// The "ANSI code page" of this program is UTF-8.
void WideToAnsi(std::string& out, std::u16string_view wide);
std::string WideToAnsi(std::u16string_view wide);
// Strict check used to tell UTF-8 files from legacy CP932 ones.
bool isValidUtf8(std::string_view bytes);
// Legacy text (CP932) to wide / UTF-8; invalid bytes become U+FFFD.
std::u16string legacyToWide(std::string_view cp932);
std::string legacyToUtf8(std::string_view cp932);

// n separators give n + 1 pieces; an empty input gives one empty piece.
std::vector<std::string> splitComma(std::string_view text);
std::vector<std::string> splitText(std::string_view text, char separator);
std::vector<std::u16string> splitTextWide(std::u16string_view text, char16_t separator);

// initial, then separator + element for every element of the range.
template <class Range>
std::u16string joinText(const Range& range, std::u16string initial, char16_t separator)
{
    for (const auto& s : range) {
        initial += separator;
        initial += s;
    }
    return initial;
}

void trimSpace(std::u16string& text);     // U+0020 only
void trimNumberText(std::string& text);   // "10.000" -> "10", "1.250" -> "1.25"

std::u16string formatNumber(double value);     // "%f" then trailing zeros and point removed
std::u16string formatTime(double seconds);     // [-]HH:MM:SS
std::u16string formatTimeCode(double seconds); // [-]HH:MM:SS.hh
// The same for the time a frame begins at (frame x scale / rate seconds), counted exactly:
// frame 29 at 25 frames a second is 01.16, where the seconds as a double give 01.15.
std::u16string formatFrameTimeCode(int64_t frame, int64_t scale, int64_t rate);
// [-]MM:SS.hh of frames x scale / rate seconds, counted the same way, the minutes not carried
// into hours (a length, or a time inside an object).
std::u16string formatFrameMinutes(int64_t frames, int64_t scale, int64_t rate);

// printf into at most 1023 characters (UTF-8 format, wide result). Never pass outside
// text as the format.
std::u16string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string formatTextV(const char* format, va_list args);
// The same into a narrow text, cut at 1023 bytes (never inside a UTF-8 sequence).
std::string formatNarrow(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatNarrowV(const char* format, va_list args);
// Cuts a UTF-8 text to at most maxBytes without splitting a character.
void cutUtf8(std::string& text, size_t maxBytes);
// The length cutUtf8 would keep (text may hold a few bytes past maxBytes to show where
// the character at the cut ends).
size_t utf8CutSize(std::string_view text, size_t maxBytes);

// -1, 0, 1 as a user expects names to sort: case, width and kana type ignored,
// digit runs compared as numbers.
int compareName(std::u16string_view a, std::u16string_view b);

// Replaces every {name} by callback(name); produced text is not scanned again.
std::u16string expandBracePlaceholders(const std::u16string& text,
    const std::function<std::u16string(const std::u16string&)>& callback);

template <class T, class Pred>
T* findFirst(const std::vector<T*>& list, Pred pred)
{
    for (T* p : list)
        if (pred(p))
            return p;
    return nullptr;
}

namespace Curve {
struct Point3 {
    double x = 0, y = 0, z = 0;
};
double solveBezier(double x0, double x1, double x2, double x3, double x, double tolerance);
Point3 interpolateSpline(double t, const Point3& previous, const Point3& start, const Point3& end,
    const Point3& next);
double smoothControl(double previous, double current, double next);
} // namespace Curve

} // namespace System
