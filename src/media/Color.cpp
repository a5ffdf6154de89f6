/*
 * Converts colours between RGB floats, HSV and hexadecimal text. The wide parsers narrow their
 * text and call the narrow ones, which trim spaces, check the digit count and read the digits pair
 * by pair.
 */
#include "media/Color.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>


namespace Media {

namespace {

// The digits from the first to the last non-space character.
std::string_view trimmedDigits(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    // Reached for empty text as well as for spaces only.
    if (first == std::string_view::npos)
        throw std::runtime_error("RGB argument is invalid.");
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Pair i read as a base-16 integer the standard way: leading hexadecimal digits count, a
// pair without any fails with std::invalid_argument.
int readPair(std::string_view digits, size_t i)
{
    return std::stoi(std::string(digits.substr(i * 2, 2)), nullptr, 16);
}

// Characters beyond ASCII are never digits; each stays one character so the lengths are
// those of the wide text.
std::string narrowDigits(std::u16string_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

} // namespace

// The largest component picks the sector pair of the colour wheel, and the other two give the
// offset within it. For (1, 0, 0.5) delta is 1 and sector -0.5, so the hue is -0.083 and wraps to
// 0.917.
Color::Hsv Color::rgbToHsv(float r, float g, float b)
{
    float value, delta, sector;
    if (r >= g && r >= b) {
        value = r;
        delta = r - std::min(g, b);
        sector = (g - b) / delta;
    } else if (g >= b) {
        value = g;
        delta = g - std::min(r, b);
        sector = (b - r) / delta + 2.0f;
    } else {
        value = b;
        delta = b - std::min(r, g);
        sector = (r - g) / delta + 4.0f;
    }
    // For greys delta is 0 and the division above has no usable result; the test drops it and
    // gives hue 0.
    float hue = std::fmod(delta > 0.0f ? sector / 6.0f : 0.0f, 1.0f);
    if (hue < 0.0f)
        hue += 1.0f;
    const float saturation = value > 0.0f ? delta / value : 0.0f;
    return {hue, saturation, value};
}

Color::Float4 Color::hsvToRgb(float h, float s, float v)
{
    // The hue becomes a position in 0..6 whose whole part picks the case. Hue 0.5 gives 3, so case
    // 3 returns (low, v, v).
    float x = std::fmod(h, 1.0f) * 6.0f;
    if (x < 0.0f)
        x += 6.0f;
    const float low = (1.0f - s) * v;
    const float span = v - low;
    switch (static_cast<int>(x)) {
    case 0: return {v, low + span * x, low, 1.0f};
    case 1: return {low + span * (2.0f - x), v, low, 1.0f};
    case 2: return {low, v, low + span * (x - 2.0f), 1.0f};
    case 3: return {low, low + span * (4.0f - x), v, 1.0f};
    case 4: return {low + span * (x - 4.0f), low, v, 1.0f};
    // Sector 5, and also x equal to 6, which rounding can give for a tiny negative hue; the blue
    // term is then low, the same red as at hue 0.
    default: return {v, low, low + span * (6.0f - x), 1.0f};
    }
}

Color::Float4 Color::parseRGBA(std::string_view text)
{
    const std::string_view digits = trimmedDigits(text);
    if (digits.size() != 6 && digits.size() != 8)
        throw std::runtime_error("RGB argument is invalid.");
    Float4 color{0.0f, 0.0f, 0.0f, 1.0f};
    // "FF8000" gives 1.0, 0.502 and 0.0, and alpha keeps the 1.0 set above.
    for (size_t i = 0; i < digits.size() / 2; ++i)
        color[i] = static_cast<float>(readPair(digits, i)) / 255.0f;
    return color;
}

Color::Float4 Color::parseRGBAWide(std::u16string_view text) { return parseRGBA(narrowDigits(text)); }

void Color::parseRGBList(std::string_view text, RGB8& color)
{
    const std::string_view digits = trimmedDigits(text);
    if (digits.size() != 6)
        return;
    // All three pairs are read before the colour is assigned, so a pair that throws leaves it
    // unchanged.
    const int r = readPair(digits, 0), g = readPair(digits, 1), b = readPair(digits, 2);
    color = RGB8(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

void Color::parseRGBListWide(std::u16string_view text, RGB8& color)
{
    parseRGBList(narrowDigits(text), color);
}

} // namespace Media
