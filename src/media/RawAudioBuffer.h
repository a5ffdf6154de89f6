#pragma once
// Interleaved audio in an output format: what playback and the file writers take.
#include <cstdint>

#include "system/AlignedBuffer.h"

namespace Media {

struct RawAudioBuffer {
    static constexpr uint32_t kFormatPcm = 1;
    static constexpr uint32_t kFormatFloat = 3;

    System::AlignedBuffer data;
    uint32_t samples = 0;      // per channel; written by AudioBuffer::convertTo
    uint32_t blockAlign = 0;   // bytes per sample frame; set by the caller
    uint32_t formatTag = 0;    // kFormatPcm or kFormatFloat
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
};

} // namespace Media
