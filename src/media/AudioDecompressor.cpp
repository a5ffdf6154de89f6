#include "media/AudioDecompressor.h"

#include <algorithm>
#include <cstring>

#include "media/CodecFaults.h"
#include "platform/codec/AudioCodec.h"
#include "platform/codec/CodecLibrary.h"
#include "system/Exception.h"

namespace Media {
namespace {

constexpr uint32_t kFormatRecordBytes = 18; // WAVEFORMATEX with its extra size
constexpr uint32_t kPlainRecordBytes = 16;  // PCMWAVEFORMAT, no extra size

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

} // namespace

AudioDecompressor::AudioDecompressor(const void* format, uint32_t bytes)
{
    if (!format || bytes < kPlainRecordBytes)
        return;
    sourceFormat.allocMemory(bytes);
    std::memcpy(sourceFormat.data(), format, bytes);
    const uint8_t* p = sourceFormat.data();
    source = {read16(p), read16(p + 2), read32(p + 4), read32(p + 8), read16(p + 12), read16(p + 14)};
}

AudioDecompressor::~AudioDecompressor()
{
    // A codec abandoned by a fault was released without being freed (see decode).
}

bool AudioDecompressor::findDriver()
{
    if (sourceFormat.size() == 0)
        return false;
    destination.formatTag = 1;
    destination.channels = source.channels;
    destination.samplesPerSec = source.samplesPerSec;
    destination.blockAlign = uint16_t(source.channels * 2);
    destination.avgBytesPerSec = uint32_t(destination.blockAlign) * source.samplesPerSec;
    destination.bitsPerSample = 16;
    codec.reset();
    if (CodecFaults::faulted(CodecFaults::Kind::Audio, source.formatTag))
        return false;

    Platform::AudioStreamFormat format;
    format.formatTag = source.formatTag;
    format.channels = source.channels;
    format.sampleRate = source.samplesPerSec;
    format.averageBytesPerSecond = source.avgBytesPerSec;
    format.blockAlign = source.blockAlign;
    format.bitsPerSample = source.bitsPerSample;
    const uint8_t* p = sourceFormat.data();
    if (sourceFormat.size() >= kFormatRecordBytes) {
        uint32_t extra = std::min<uint32_t>(read16(p + 16), sourceFormat.size() - kFormatRecordBytes);
        format.extra.assign(p + kFormatRecordBytes, p + kFormatRecordBytes + extra);
    }
    if (destination.avgBytesPerSec == 0)
        return false;

    auto candidate = std::make_unique<Platform::AudioCodec>();
    bool opened = false;
    System::Exception::guardCall("avcodec_open2", "Media::AudioDecompressor::findDriver", [&] {
        opened = candidate->open(format);
    });
    if (!opened)
        return false;
    const uint32_t size = destination.avgBytesPerSec * 2;
    sourceBuffer.allocMemory(size);
    destinationBuffer.allocMemory(size);
    sourceWaiting = destinationUsed = decodedRemaining = 0;
    codec = std::move(candidate);
    return true;
}

void AudioDecompressor::insertSourceData(const void* data, uint32_t bytes)
{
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
                destinationBuffer.size());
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
