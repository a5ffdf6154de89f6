#pragma once
// A colour as three bytes, red, green, blue: effect colour items and palettes.
#include <cstdint>
#include <string>

namespace Media {

struct RGB8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    RGB8() = default;
    RGB8(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Each channel x 255, rounded half away from zero and kept in 0..255.
    RGB8(float red, float green, float blue);

    // "%02x%02x%02x", lower-case digits.
    std::string toHexText() const;
    std::u16string toHexString() const;

    bool operator==(const RGB8&) const = default;
};

} // namespace Media
