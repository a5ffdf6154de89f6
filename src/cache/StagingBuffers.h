#pragma once
// Process-wide scratch memory of the readers and writers, one per direction and medium,
// kept between calls so that decoding a frame allocates nothing. Each has its own mutex,
// which the user holds for the whole use.
#include <cstdint>
#include <mutex>

#include "media/BitmapInfoHeader.h"
#include "media/RawAudioBuffer.h"
#include "system/AlignedBuffer.h"

namespace Cache {

struct VideoStagingBuffer {
    std::mutex mutex;
    System::AlignedBuffer bytes;
    Media::BitmapInfoHeader header{};
};

struct AudioStagingBuffer {
    std::mutex mutex;
    System::AlignedBuffer bytes;
    uint32_t formatTag = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
};

struct AudioWriteStagingBuffer {
    std::mutex mutex;
    Media::RawAudioBuffer buffer;
};

} // namespace Cache
