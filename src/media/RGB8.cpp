#include "media/RGB8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "system/Text.h"

namespace Media {

namespace {

uint8_t toByte(float channel)
{
    // Clamped first, so the rounding never sees a value out of range (or NaN).
    const float scaled = std::isnan(channel) ? 0.0f : std::clamp(channel * 255.0f, 0.0f, 255.0f);
    return static_cast<uint8_t>(std::lround(scaled));
}

} // namespace

RGB8::RGB8(float red, float green, float blue) : r(toByte(red)), g(toByte(green)), b(toByte(blue)) {}

std::string RGB8::toHexText() const
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
    return text;
}

std::u16string RGB8::toHexString() const { return System::Utf8ToWide(toHexText()); }

} // namespace Media
