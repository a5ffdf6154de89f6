#pragma once
// Planar 32-bit float audio, the one form sound takes inside the program: media are
// converted to it, the render workers mix into it, filters work on it, and it goes back
// to interleaved samples for playback and output. Full scale is -1..1; nothing clips
// inside. Each channel's block is rounded up to 32 bytes so loops may run in whole
// vectors of 8 samples.
#include <cstdint>
#include <memory>
#include <vector>

#include "system/AlignedBuffer.h"

namespace Media {

struct RawAudioBuffer;

class AudioBuffer {
public:
    // Analysis frame length of the spectra: 2048 samples, 1024 bins.
    static constexpr int32_t kFourierSize = 2048;
    static constexpr int32_t kFourierBins = kFourierSize / 2;

    AudioBuffer() = default;
    virtual ~AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Sets both counts (channels 1 or 2); contents unspecified afterwards.
    void allocate(int32_t samples, int32_t channels);
    void clear();
    void clearFrom(int32_t position);
    std::shared_ptr<AudioBuffer> clone() const;
    // Copies min(samples - position, end - start) samples of the source from start, its
    // channel 0 into channel 0 and its second channel into this buffer's second channel
    // (a mono source feeds both). Returns the position after the copied samples.
    int32_t copyFrom(int32_t position, const AudioBuffer& source, int32_t start, int32_t end);

    // Channel 1 when index is non-zero and there are two channels, else channel 0.
    float* getChannel(int32_t index);
    const float* getChannel(int32_t index) const;
    int32_t getChannels() const { return channels; }
    int32_t getSamples() const { return samples; }

    // Writes the samples interleaved in the raw buffer's format (tag, bits, channels and
    // block align set by the caller). Throws "audio format not supported." otherwise.
    void convertTo(RawAudioBuffer& raw) const;

    // min(bands, 1024) band levels in 0..32767 (bands at least 1).
    std::vector<float> getSpectrum(int32_t bands) const;
    // 1024 Fourier magnitudes in 0..32767.
    std::vector<float> getFourier() const;

protected:
    System::AlignedBuffer channel0;
    System::AlignedBuffer channel1;
    int32_t channels = 0;
    int32_t samples = 0;
};

} // namespace Media
