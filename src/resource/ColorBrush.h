#pragma once
// Solid brushes from colours and from the "Color" entries of the style file. Brushes are
// plain values here: any target draws with them.
#include <string>

#include "platform/draw/DrawTypes.h"

namespace Resource {

class ColorBrush {
public:
    static Platform::Brush create(const Platform::DrawColor& color) { return Platform::Brush::solid(color); }
    // Throws the configuration error when the entry is missing or malformed.
    static Platform::Brush createFromStyle(const char* name);
    // Colour number index of a list ("c1,c2,..."); past the end the last colour.
    static Platform::Brush createFromStyleList(const char* name, size_t index);
};

class GradientBrush {
public:
    // From a (stop 0) to b (stop 1); the caller sets the start and end points.
    static Platform::Brush create(const Platform::DrawColor& a, const Platform::DrawColor& b)
    {
        return Platform::Brush::linear(a, b);
    }
    // From the first to the last colour of the list.
    static Platform::Brush createFromStyle(const char* name);
    // From the last colour with its alpha times the factor to the same colour unchanged.
    static Platform::Brush createFadeFromStyle(const char* name, float factor);
};

} // namespace Resource
