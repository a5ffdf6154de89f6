/*
 * Turns setting texts into numbers and back without consulting the locale. Both kinds of reader
 * first strip white space and one sign, then parse the bare magnitude and apply the sign last.
 * They write the caller's value only on success, so a default placed there beforehand survives a
 * failed read.
 */
#include "system/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace System::NumberText {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Skips white space and one sign; returns the rest and whether the sign was "-".
std::string_view skipSign(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

// T is float or double and sets the range: "1e39" fails as a float but reads as a double.
template <class T>
bool parseReal(std::string_view text, T& value)
{
    bool negative = false;
    std::string_view rest = skipSign(text, negative);
    // One sign only: from_chars would take a second "-" itself.
    if (rest.empty() || rest[0] == '-')
        return false;
    T result{};
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    // from_chars takes hexadecimal digits without the "0x" that strtod accepts.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')
        && (isHexDigit(rest[2]) || (rest[2] == '.' && rest.size() > 3 && isHexDigit(rest[3])))) {
        auto [ptr, ec] = std::from_chars(first + 2, last, result, std::chars_format::hex);
        if (ec != std::errc())
            return false;
        (void)ptr;
    } else {
        // A "0x" with no hexadecimal digit after it lands here too: "0xg" reads 0, stopping at the
        // x.
        auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
        if (ec != std::errc())
            return false;
        (void)ptr;
    }
    value = negative ? -result : result;
    return true;
}

} // namespace

bool parseInt(std::string_view text, int32_t& value)
{
    bool negative = false;
    std::string_view rest = skipSign(text, negative);
    size_t i = 0;
    int64_t magnitude = 0;
    // One past the int32 maximum, 2147483648: the magnitude of the lowest value, so "-2147483648"
    // parses while the same digits without the minus fail below.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < rest.size() && isDigit(rest[i]); ++i) {
        magnitude = magnitude * 10 + (rest[i] - '0');
        // Checked at each digit, so magnitude stays far inside 64 bits however long the text is.
        if (magnitude > kLimit)
            return false;
    }
    if (i == 0)
        return false;
    if (!negative && magnitude == kLimit)
        return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool parseFloat(std::string_view text, float& value) { return parseReal(text, value); }

bool parseDouble(std::string_view text, double& value) { return parseReal(text, value); }

std::string formatFixed(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters.
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    return std::string(buffer, ptr);
}

} // namespace System::NumberText
