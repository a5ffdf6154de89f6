#pragma once
// The mask of a transition image: the picture's dark parts are revealed first. A band of
// half-width g = (blur + 16) / 384 moves over the inverted luminance as the progress runs
// from 0 to 1, so at 0 nothing is covered and at 1 everything is; a larger blur widens the
// band and softens the edge.
#include <cstdint>
#include <string>

#include "media/ResourceBuffer.h"

namespace Resource {

class TransitionImageMask {
public:
    // The constants of the mask shader: limitMin, limitMax, scale x, scale y.
    struct Constants {
        float limitMin;
        float limitMax;
        float scale[2];
    };
    static Constants constants(uint32_t width, uint32_t height, int32_t imageWidth, int32_t imageHeight,
        float progress, int blur, bool keepAspect);

    // A new mask of width x height in the working format; null when the file cannot be
    // loaded (logged). Needs the resource service.
    static Media::ResourceBufferPtr create(const std::u16string& file, uint32_t width, uint32_t height,
        float progress, int blur, bool keepAspect);
};

} // namespace Resource
