#pragma once
#include <cstdint>

#include "media/AudioBuffer.h"

namespace Media {

// The audio cache's unit: a block of interleaved input samples converted to planar float.
class AudioBlockBuffer : public AudioBuffer {
public:
    // Integer input always gives two channels (mono is copied into both); 32-bit float
    // keeps its channel count. Unsupported formats log a warning and give an empty
    // stereo buffer.
    AudioBlockBuffer(const void* data, uint32_t bytes, uint32_t formatTag, uint32_t bitsPerSample, uint32_t channels);
};

} // namespace Media
