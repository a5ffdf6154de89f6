/*
 * Manages planar float sound: sizing, silencing, copying and export to interleaved samples.
 * Allocation sets the sample and channel counts, and the other operations take their bounds from
 * them, so it has to come first; before it a buffer counts as empty. Channel lookup falls back to
 * channel 0 for a mono buffer, which lets copying and export ask for two channels without a mono
 * case. Export picks a writer from a table by the format the caller has set.
 */
#include "media/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/RawAudioBuffer.h"
#include "system/Exception.h"

namespace Media {
namespace {

void allocateChannel(System::AlignedBuffer& channel, int32_t samples)
{
    channel.allocMemory(size_t(samples) * sizeof(float));
}

// Covers the half-open range from..to; an empty or reversed range writes nothing.
void zero(float* data, int32_t from, int32_t to)
{
    if (from < to)
        std::fill(data + from, data + to, 0.0f);
}

int16_t toPcm16(float value)
{
    // Round to nearest with ties to even, then saturate; NaN becomes silence.
    float scaled = std::nearbyint(value * 32768.0f);
    // Only NaN differs from itself. It has to be caught here because clamp would pass it on, and
    // converting NaN to an integer is undefined.
    if (!(scaled == scaled))
        return 0;
    // Clamping comes before the cast, since an out-of-range float has no defined int16_t value.
    // Full scale needs it: 1.0 scales to 32768 and is stored as 32767.
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

// One row per output format; the writer gets the two channels and the frame stride.
struct OutputFormat {
    uint32_t formatTag;
    uint32_t bits;
    uint32_t channels;
    // The stride may exceed the frame's size; the bytes between frames are then left unwritten.
    void (*write)(const float* left, const float* right, size_t count, uint8_t* out, size_t stride);
};

constexpr OutputFormat kOutputFormats[] = {
    {1, 16, 2, [](const float* left, const float* right, size_t count, uint8_t* out, size_t stride) {
         for (size_t i = 0; i < count; ++i, out += stride) {
             int16_t frame[2] = {toPcm16(left[i]), toPcm16(right[i])};
             std::memcpy(out, frame, sizeof(frame));
         }
     }},
    {3, 32, 2, [](const float* left, const float* right, size_t count, uint8_t* out, size_t stride) {
         for (size_t i = 0; i < count; ++i, out += stride) {
             float frame[2] = {left[i], right[i]};
             std::memcpy(out, frame, sizeof(frame));
         }
     }},
    {3, 32, 1, [](const float* left, const float* right, size_t count, uint8_t* out, size_t stride) {
         // A plain sum, not an average: a centred mono source keeps its level.
         for (size_t i = 0; i < count; ++i, out += stride) {
             float value = left[i] + right[i];
             std::memcpy(out, &value, sizeof(value));
         }
     }},
};

} // namespace

void AudioBuffer::allocate(int32_t sampleCount, int32_t channelCount)
{
    sampleCount = std::max<int32_t>(sampleCount, 0);
    // Any count but 2 becomes mono, so the channel tests elsewhere need only compare with 2.
    channelCount = channelCount == 2 ? 2 : 1;
    allocateChannel(channel0, sampleCount);
    if (channelCount == 2)
        allocateChannel(channel1, sampleCount);
    else
        channel1.free();
    samples = sampleCount;
    channels = channelCount;
}

void AudioBuffer::clear() { clearFrom(0); }

void AudioBuffer::clearFrom(int32_t position)
{
    position = std::max<int32_t>(position, 0);
    if (position >= samples)
        return;
    zero(channel0.as<float>(), position, samples);
    if (channels == 2)
        zero(channel1.as<float>(), position, samples);
}

// The result is a plain AudioBuffer with its own sample memory, even when called on a derived
// class.
std::shared_ptr<AudioBuffer> AudioBuffer::clone() const
{
    auto copy = std::make_shared<AudioBuffer>();
    copy->allocate(samples, channels);
    if (samples > 0) {
        std::memcpy(copy->channel0.data(), channel0.data(), size_t(samples) * sizeof(float));
        if (channels == 2)
            std::memcpy(copy->channel1.data(), channel1.data(), size_t(samples) * sizeof(float));
    }
    return copy;
}

int32_t AudioBuffer::copyFrom(int32_t position, const AudioBuffer& source, int32_t start, int32_t end)
{
    start = std::max<int32_t>(start, 0);
    end = std::min(end, source.samples);
    position = std::clamp<int32_t>(position, 0, samples);
    // Returning the clamped position, not an error, lets a caller pass the result on as the next
    // write position even when nothing was copied.
    if (start >= end)
        return position;
    // The room left in this buffer limits the copy: with 1000 samples, position 900 and a source
    // range of 0 to 480, 100 samples are copied and 1000 is returned.
    int32_t count = std::min(samples - position, end - start);
    if (count <= 0)
        return position;
    std::memcpy(getChannel(0) + position, source.getChannel(0) + start, size_t(count) * sizeof(float));
    std::memcpy(getChannel(1) + position, source.getChannel(1) + start, size_t(count) * sizeof(float));
    return position + count;
}

float* AudioBuffer::getChannel(int32_t index)
{
    return (index != 0 && channels == 2) ? channel1.as<float>() : channel0.as<float>();
}

const float* AudioBuffer::getChannel(int32_t index) const
{
    return (index != 0 && channels == 2) ? channel1.as<float>() : channel0.as<float>();
}

// The format fields of raw are input and must be set beforehand; its sample count and data are
// replaced. A rejected format throws before either is touched.
void AudioBuffer::convertTo(RawAudioBuffer& raw) const
{
    const OutputFormat* format = nullptr;
    for (const OutputFormat& row : kOutputFormats)
        if (row.formatTag == raw.formatTag && row.bits == raw.bitsPerSample && row.channels == raw.channels)
            format = &row;
    // A block align smaller than one frame would make the frames overlap past the block.
    if (!format || raw.blockAlign < format->bits / 8 * format->channels)
        throw System::Exception::makeFormat("Media::AudioBuffer::convertTo", "audio format not supported.",
            "format = %d, bit = %d, ch = %d", int(raw.formatTag), int(raw.bitsPerSample), int(raw.channels));
    raw.samples = uint32_t(samples);
    // The size follows the block align rather than the packed frame, matching the writer's stride:
    // 480 samples at a block align of 4 take 1920 bytes.
    raw.data.allocMemory(size_t(samples) * raw.blockAlign, 64);
    if (samples > 0)
        format->write(getChannel(0), getChannel(1), size_t(samples), raw.data.data(), raw.blockAlign);
}

} // namespace Media
