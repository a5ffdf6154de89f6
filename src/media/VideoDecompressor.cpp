#include "media/VideoDecompressor.h"

#include <cstdlib>
#include <cstring>

#include "media/CodecFaults.h"
#include "media/LittleEndian.h"
#include "media/VideoPacketSource.h"
#include "platform/codec/VideoCodec.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Media {
namespace {

constexpr uint32_t kHeaderBytes = 40;

using LittleEndian::read16;
using LittleEndian::read32;

} // namespace

VideoDecompressor::VideoDecompressor(const void* format, uint32_t bytes)
{
    if (!format || bytes < kHeaderBytes)
        return;
    sourceFormat.allocMemory(bytes);
    std::memcpy(sourceFormat.data(), format, bytes);
    const uint8_t* p = sourceFormat.data();
    source.size = read32(p);
    source.width = int32_t(read32(p + 4));
    source.height = int32_t(read32(p + 8));
    source.planes = read16(p + 12);
    source.bitCount = read16(p + 14);
    source.compression = read32(p + 16);
    source.sizeImage = read32(p + 20);
}

VideoDecompressor::~VideoDecompressor() { close(); }

bool VideoDecompressor::open()
{
    close();
    if (sourceFormat.size() == 0 || CodecFaults::faulted(CodecFaults::Kind::Video, source.compression))
        return false;
    Platform::VideoStreamFormat format;
    format.compression = source.compression;
    format.width = source.width;
    format.height = source.height;
    format.bitCount = source.bitCount;
    const uint32_t headerEnd = source.size >= kHeaderBytes && source.size <= sourceFormat.size() ? source.size : kHeaderBytes;
    format.extra.assign(sourceFormat.data() + headerEnd, sourceFormat.data() + sourceFormat.size());
    codec = std::make_unique<Platform::VideoCodec>();
    bool opened = false;
    guarded("avcodec_open2", [&] { opened = codec->open(format); });
    if (!opened)
        codec.reset();
    return opened;
}

bool VideoDecompressor::begin(uint32_t compression, uint16_t bitCount)
{
    if (!codec)
        return false;
    if (bitCount == 0)
        bitCount = source.bitCount;
    output = BitmapInfoHeader{};
    output.width = source.width;
    output.height = std::abs(source.height);
    output.bitCount = bitCount;
    output.compression = compression;
    rowBytes = uint32_t((uint64_t(std::max(output.width, 0)) * bitCount + 31) / 32 * 4);
    output.sizeImage = uint32_t(output.height) * rowBytes;
    begun = false;
    if (!codec->setOutput(compression, bitCount))
        return false;
    frameBuffer.allocMemory(output.sizeImage + uint32_t(Platform::VideoCodec::kWriteSlack));
    begun = true;
    positioned = false;
    return true;
}

template <class F>
void VideoDecompressor::guarded(const char* call, F&& function)
{
    try {
        System::Exception::guardCall(call, "Media::VideoDecompressor::decode", std::forward<F>(function));
    } catch (...) {
        // After a fault the decoder's state is unknown: it is never touched (or freed)
        // again, and its FourCC stays refused for this process.
        CodecFaults::record(CodecFaults::Kind::Video, source.compression);
        (void)codec.release();
        begun = positioned = false;
        throw;
    }
}

bool VideoDecompressor::writeCurrent(const Target& target)
{
    bool written = false;
    int width = 0, height = 0;
    guarded("sws_scale", [&] {
        written = codec->writePicture(target.bytes, output.width, output.height, target.pitch, target.size);
        if (!written)
            codec->pictureSize(width, height);
    });
    // The frame buffer has the header's size; a picture of another size is refused.
    if (!written && (width != output.width || height != output.height) && !sizeWarned) {
        sizeWarned = true;
        System::Log::warn("Media::VideoDecompressor::decode",
            "video picture size differs from the stream header: %d x %d, header %d x %d", width, height, output.width,
            output.height);
    }
    return written;
}

void VideoDecompressor::seek(int32_t keyFrame)
{
    guarded("avcodec_flush_buffers", [&] { codec->reset(); });
    positioned = true;
    nextPacket = nextPicture = keyFrame;
    current = -1;
    outstanding = 0;
}

size_t VideoDecompressor::writeSlack() { return Platform::VideoCodec::kWriteSlack; }

bool VideoDecompressor::decodeFrame(int32_t frame, VideoPacketSource& packets)
{
    return decodeTo(frame, packets, {frameBuffer.data(), rowBytes, frameBuffer.size()});
}

bool VideoDecompressor::decodeFrameInto(int32_t frame, VideoPacketSource& packets, uint8_t* target, size_t pitch,
    size_t bytes)
{
    return decodeTo(frame, packets, {target, pitch, bytes});
}

bool VideoDecompressor::decodeTo(int32_t frame, VideoPacketSource& packets, const Target& target)
{
    if (!codec || !begun || frame < 0 || frame >= packets.getFrameCount())
        return false;
    if (positioned && frame == current)
        return writeCurrent(target);
    const int32_t key = std::min(packets.getKeyFrame(frame), frame);
    // Seek when the picture has gone by, or when a key frame past the decoder's position
    // makes the way shorter.
    if (!positioned || frame < nextPicture || key > nextPacket)
        seek(std::max(key, 0));
    const int32_t count = packets.getFrameCount();
    for (;;) {
        bool taken = false;
        while (true) {
            guarded("avcodec_receive_frame", [&] { taken = codec->takePicture(); });
            if (!taken)
                break;
            current = nextPicture++;
            --outstanding;
            if (current == frame)
                return writeCurrent(target);
        }
        if (codec->isDrained()) {
            positioned = false;
            return false;
        }
        int error = 0;
        if (nextPacket < count) {
            bool keyFrame = false;
            if (!packets.readPacket(nextPacket, packet, keyFrame)) {
                positioned = false;
                return false;
            }
            ++nextPacket;
            if (packet.size() == 0) {
                // A frame stored empty repeats the picture before it. The order is only
                // certain when the decoder holds nothing back.
                if (outstanding == 0 && current >= 0 && current == nextPicture - 1) {
                    current = nextPicture++;
                    if (current == frame)
                        return writeCurrent(target);
                }
                continue;
            }
            guarded("avcodec_send_packet", [&] { error = codec->send(packet.data(), packet.size(), keyFrame); });
            ++outstanding;
        } else {
            guarded("avcodec_send_packet", [&] { error = codec->send(nullptr, 0, false, true); });
        }
        if (error < 0) {
            positioned = false;
            return false;
        }
    }
}

bool VideoDecompressor::decode(const void* data, uint32_t bytes, bool notKeyFrame)
{
    if (!codec || !begun)
        return false;
    positioned = false;
    int error = 0;
    bool taken = false;
    guarded("avcodec_send_packet", [&] {
        error = codec->send(static_cast<const uint8_t*>(data), bytes, !notKeyFrame);
        taken = error >= 0 && codec->takePicture();
    });
    return taken && writeCurrent({frameBuffer.data(), rowBytes, frameBuffer.size()});
}

void VideoDecompressor::close()
{
    codec.reset();
    begun = positioned = false;
}

} // namespace Media
