#include "media/AudioDecompressor.h"

#include <algorithm>
#include <cstring>

#include "media/CodecFaults.h"
#include "media/LittleEndian.h"
#include "platform/codec/AudioCodec.h"
#include "platform/codec/CodecLibrary.h"
#include "system/Exception.h"

namespace Media {
namespace {

constexpr uint32_t kFormatRecordBytes = 18; // WAVEFORMATEX with its extra size
constexpr uint32_t kPlainRecordBytes = 16;  // PCMWAVEFORMAT, no extra size

using LittleEndian::read16;
using LittleEndian::read32;

// What a stream may declare. Both buffers hold two seconds of the decoded PCM, so the
// declared rate and channels decide their size: a record declaring 268 MHz asked for two
// buffers of 1 GiB. The limits cover every real stream (384 kHz, 32 channels: 49 MB per
// buffer), and a block must fit in the source buffer or the decoder never gets one.
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 384000;
constexpr uint32_t kMaxChannels = 32;

} // namespace

AudioDecompressor::AudioDecompressor(const void* format, uint32_t bytes)
{
    if (!format || bytes < kPlainRecordBytes)
        return;
    sourceFormat.allocMemory(bytes);
    std::memcpy(sourceFormat.data(), format, bytes);
    const uint8_t* p = sourceFormat.data();
    source.formatTag = read16(p);
    source.channels = read16(p + 2);
    source.sampleRate = read32(p + 4);
    source.averageBytesPerSecond = read32(p + 8);
    source.blockAlign = read16(p + 12);
    source.bitsPerSample = read16(p + 14);
    if (bytes >= kFormatRecordBytes) {
        uint32_t extra = std::min<uint32_t>(read16(p + 16), bytes - kFormatRecordBytes);
        source.extra.assign(p + kFormatRecordBytes, p + kFormatRecordBytes + extra);
    }
}

AudioDecompressor::~AudioDecompressor()
{
    // A codec abandoned by a fault was released without being freed (see decode).
}

bool AudioDecompressor::findDriver()
{
    if (sourceFormat.size() == 0)
        return false;
    codec.reset();
    const uint64_t bytesPerSecond = uint64_t(source.channels) * 2 * source.sampleRate;
    if (source.channels == 0 || source.channels > kMaxChannels || source.sampleRate < kMinSampleRate ||
        source.sampleRate > kMaxSampleRate || source.blockAlign > bytesPerSecond * 2)
        throw System::Exception::makeFormat("Media::AudioDecompressor::findDriver", "unsupported audio format.",
            "channels = %u (1 to %u), sample rate = %u (%u to %u), block align = %u", unsigned(source.channels),
            unsigned(kMaxChannels), unsigned(source.sampleRate), unsigned(kMinSampleRate), unsigned(kMaxSampleRate),
            unsigned(source.blockAlign));
    destination.formatTag = 1;
    destination.channels = source.channels;
    destination.sampleRate = source.sampleRate;
    destination.blockAlign = uint16_t(source.channels * 2);
    destination.averageBytesPerSecond = uint32_t(bytesPerSecond);
    destination.bitsPerSample = 16;
    if (CodecFaults::faulted(CodecFaults::Kind::Audio, source.formatTag))
        return false;

    auto candidate = std::make_unique<Platform::AudioCodec>();
    bool opened = false;
    try {
        System::Exception::guardCall("avcodec_open2", "Media::AudioDecompressor::findDriver", [&] {
            opened = candidate->open(source);
        });
    } catch (...) {
        CodecFaults::record(CodecFaults::Kind::Audio, source.formatTag);
        (void)candidate.release();
        throw;
    }
    if (!opened)
        return false;
    const uint32_t size = destination.averageBytesPerSecond * 2;
    sourceBuffer.allocMemory(size);
    destinationBuffer.allocMemory(size);
    sourceWaiting = destinationUsed = decodedRemaining = 0;
    codec = std::move(candidate);
    return true;
}

void AudioDecompressor::insertSourceData(const void* data, uint32_t bytes)
{
    if (bytes == 0)
        return; // an empty chunk: its data may be no pointer at all
    if (bytes > sourceBuffer.size() - std::min(sourceWaiting, sourceBuffer.size()))
        throw System::Exception::make("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
    std::memcpy(sourceBuffer.data() + sourceWaiting, data, bytes);
    sourceWaiting += bytes;
}

void AudioDecompressor::decode(bool endOfStream)
{
    if (!codec)
        return;
    destinationUsed = decodedRemaining = 0;
    Platform::AudioCodec::Result result;
    try {
        System::Exception::guardCall("avcodec_send_packet", "Media::AudioDecompressor::decode", [&] {
            result = codec->decode(sourceBuffer.data(), sourceWaiting, endOfStream, destinationBuffer.data(),
                destinationBuffer.size(), wholePackets);
        });
    } catch (...) {
        // After a fault the codec's state is unknown: never touch (or free) it again.
        CodecFaults::record(CodecFaults::Kind::Audio, source.formatTag);
        (void)codec.release();
        sourceWaiting = 0;
        throw;
    }
    if (result.consumed > 0) {
        std::memmove(sourceBuffer.data(), sourceBuffer.data() + result.consumed, sourceWaiting - result.consumed);
        sourceWaiting -= uint32_t(result.consumed);
    }
    destinationUsed = decodedRemaining = uint32_t(result.produced);
    if (result.error < 0)
        throw System::Exception::makeFormat("Media::AudioDecompressor::decode", "avcodec_send_packet failed.",
            "AVERROR = %d (%s)", result.error, Platform::Codec::errorText(result.error).c_str());
}

uint32_t AudioDecompressor::takeDecoded(void* out, uint32_t bytes)
{
    uint32_t take = std::min(bytes, decodedRemaining);
    if (take > 0)
        std::memcpy(out, destinationBuffer.data() + (destinationUsed - decodedRemaining), take);
    decodedRemaining -= take;
    return take;
}

} // namespace Media
