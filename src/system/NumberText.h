#pragma once
// Locale-independent number texts for the setting readers and writers.
//
// The readers behave like the C library's strtol/strtof/strtod in the "C" locale: leading
// white space and one sign are accepted, reading stops at the first character that does
// not belong to the number, and trailing text is ignored ("12abc" reads 12). A text with
// no number at all, or a number out of the type's range, fails.
#include <cstdint>
#include <string>
#include <string_view>

namespace System::NumberText {

bool parseInt(std::string_view text, int32_t& value);
bool parseFloat(std::string_view text, float& value);
bool parseDouble(std::string_view text, double& value);

// The value of one hexadecimal digit (either case), or -1.
constexpr int hexDigit(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

// printf "%f" with a point whatever the locale: six decimals ("1.500000").
std::string formatFixed(double value);

} // namespace System::NumberText
