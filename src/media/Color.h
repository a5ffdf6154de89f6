#pragma once
// Conversions between the colour forms of the program: four floats (red, green, blue,
// alpha, nominally 0..1), HSV (hue as a fraction of a full turn) and hexadecimal text of
// six or eight digits.
#include <array>
#include <string>
#include <string_view>

#include "media/RGB8.h"

namespace Media {

class Color {
public:
    using Float4 = std::array<float, 4>; // red, green, blue, alpha
    using Hsv = std::array<float, 3>;    // hue, saturation, value

    static Hsv rgbToHsv(float red, float green, float blue);
    // Alpha is 1. Hues outside 0..1 wrap.
    static Float4 hsvToRgb(float hue, float saturation, float value);

    // Six digits (alpha 1) or eight; spaces around are ignored. Throws "RGB argument is
    // invalid." for another length or text of spaces only, and std::invalid_argument for
    // a pair without any hexadecimal digit.
    static Float4 parseRGBA(std::string_view text);
    static Float4 parseRGBAWide(std::u16string_view text);
    // Six digits only; any other length leaves the colour unchanged. Empty text or spaces
    // only throw "RGB argument is invalid.".
    static void parseRGBList(std::string_view text, RGB8& color);
    static void parseRGBListWide(std::u16string_view text, RGB8& color);
};

} // namespace Media
