/*
 * Turns interleaved PCM or float bytes into separate float channels during construction. The
 * constructor matches tag, sample width and channel count against a table, sizes the inherited
 * buffer from the matching row, then steps through the input frame by frame with that row's
 * reader. The step comes from the row's bits and channels, so each reader must use exactly bits /
 * 8 bytes.
 */
#include "media/AudioBlockBuffer.h"

#include <cstring>

#include "system/Log.h"

namespace Media {
namespace {

float readPcm16(const uint8_t* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof(value));
    return float(value) * (1.0f / 32768.0f);
}

float readPcm24(const uint8_t* p)
{
    // The three bytes go into the top of a 32-bit word, so the sign comes for free.
    int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
    // The scale matches that placement: bytes 00 00 40 become 0x40000000, which gives 0.5.
    return float(value) * (1.0f / 2147483648.0f);
}

float readFloat(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

struct InputFormat {
    uint32_t formatTag;
    uint32_t bits;
    uint32_t channels;
    float (*read)(const uint8_t*);
};

constexpr InputFormat kInputFormats[] = {
    {3, 32, 2, readFloat},
    {3, 32, 1, readFloat},
    {1, 16, 2, readPcm16},
    {1, 16, 1, readPcm16},
    {1, 24, 2, readPcm24},
    {1, 24, 1, readPcm24},
};

} // namespace

AudioBlockBuffer::AudioBlockBuffer(const void* data, uint32_t bytes, uint32_t formatTag, uint32_t bitsPerSample,
    uint32_t channelCount)
{
    const InputFormat* format = nullptr;
    for (const InputFormat& row : kInputFormats)
        if (row.formatTag == formatTag && row.bits == bitsPerSample && row.channels == channelCount)
            format = &row;
    if (!format || (bytes > 0 && !data)) {
        System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
            "can not convert audio data. format=%d bit=%d channel=%d", int(formatTag), int(bitsPerSample),
            int(channelCount));
        allocate(0, 2);
        return;
    }
    const uint32_t sampleBytes = format->bits / 8;
    const uint32_t frameBytes = sampleBytes * format->channels;
    // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
    // frame, give 2 frames.
    const int32_t frames = int32_t(bytes / frameBytes);
    // Only float keeps a mono layout; integer mono is spread over both channels.
    allocate(frames, formatTag == 3 ? int32_t(format->channels) : 2);
    const auto* in = static_cast<const uint8_t*>(data);
    float* left = getChannel(0);
    float* right = getChannel(1);
    for (int32_t i = 0; i < frames; ++i, in += frameBytes) {
        left[i] = format->read(in);
        // This tests the buffer's own count, not the input's: in a mono layout right points at the
        // same samples as left.
        if (channels == 2)
            right[i] = format->channels == 2 ? format->read(in + sampleBytes) : left[i];
    }
}

} // namespace Media
