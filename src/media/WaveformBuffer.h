#pragma once
// The compact level summary of a whole audio file that the timeline draws: per block of
// audio 128 (minimum, maximum) byte pairs, a level v stored as (v + 1) x 128 clamped to
// 0..255, so 128 is silence.
#include <cstdint>

#include "system/AlignedBuffer.h"

namespace Media {

class AudioBuffer;

class WaveformBuffer {
public:
    static constexpr uint32_t kPairsPerBlock = 128;
    static constexpr uint32_t kBytesPerBlock = kPairsPerBlock * 2;

    // Room for the given number of blocks, every pair silent.
    void allocate(uint32_t blocks);
    // Fills block index from the audio (both channels), or zeroes it when there is no
    // audio; nothing when the block is beyond the buffer.
    void setBlock(const AudioBuffer* audio, int32_t block);

    uint32_t getPairs() const { return pairs; }
    const uint8_t* getData() const { return data.data(); }

private:
    System::AlignedBuffer data;
    uint32_t pairs = 0;
};

} // namespace Media
