/*
 * Decodes compressed video into uncompressed rows, either by frame number from a packet source or
 * one packet at a time. The calls build on each other: open creates the codec from the copied
 * stream header, begin sets the output format and buffer, and the decode calls return false until
 * both have succeeded. Requests by number meet in decodeTo, which seeks if it must, feeds packets
 * and numbers the pictures that come out until the wanted one arrives. Decoding, flushing and
 * conversion run under fault guards, and a fault leaves the object without a codec.
 */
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
constexpr const char* kPlace = "Media::VideoDecompressor::decode";

using LittleEndian::read16;
using LittleEndian::read32;

} // namespace

VideoDecompressor::VideoDecompressor(const void* format, uint32_t bytes)
{
    // A missing or short header leaves sourceFormat empty, which open takes as a reason to refuse.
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
    // A codec's own bytes (HuffYUV's and Ut Video's tables, for instance) follow the 40 bytes
    // of the header, and the header's size counts them, as ffmpeg writes and reads it.
    format.extra.assign(sourceFormat.data() + kHeaderBytes, sourceFormat.data() + sourceFormat.size());
    format.threads = decodeThreads;
    codec = std::make_unique<Platform::VideoCodec>();
    bool opened = false;
    guarded("avcodec_open2", [&] { opened = codec->open(format); });
    if (!opened)
        codec.reset();
    return opened;
}

// Needs an open codec. A bitCount of 0 takes the depth of the source, and a negative source height
// becomes positive in the output header.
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
    // Rows are padded to whole 32-bit units: a width of 5 at 24 bits is 120 bits, which rounds up
    // to 4 units or 16 bytes.
    rowBytes = uint32_t((uint64_t(std::max(output.width, 0)) * bitCount + 31) / 32 * 4);
    output.sizeImage = uint32_t(output.height) * rowBytes;
    // Stays false if setOutput refuses the format, so the decode calls cannot run with a buffer
    // that does not match the new header.
    begun = false;
    if (!codec->setOutput(compression, bitCount))
        return false;
    frameBuffer.allocMemory(output.sizeImage + uint32_t(Platform::VideoCodec::kWriteSlack));
    begun = true;
    positioned = false;
    return true;
}

template <class F>
void VideoDecompressor::onFault(F&& call)
{
    try {
        call();
    } catch (...) {
        // After a fault the decoder's state is unknown: it is never touched (or freed)
        // again, and its FourCC stays refused for this process.
        CodecFaults::record(CodecFaults::Kind::Video, source.compression);
        (void)codec.release();
        begun = positioned = false;
        throw;
    }
}

// Runs a decoder call inside the codec's own fault context and turns a reported fault into an
// exception. The throw happens inside onFault, which therefore gives up the codec before the
// caller sees it.
template <class F>
void VideoDecompressor::guarded(const char* call, F&& function)
{
    onFault([&] {
        Platform::Fault fault;
        if (!codec->faultContext().run(std::forward<F>(function), fault))
            throw System::Exception::makeStructured(call, kPlace, System::Exception::toFaultRecord(fault));
    });
}

template <class F>
void VideoDecompressor::guardedConversion(const char* call, F&& function)
{
    onFault([&] { System::Exception::guardCall(call, kPlace, std::forward<F>(function)); });
}

bool VideoDecompressor::writeCurrent(const Target& target)
{
    bool written = false;
    int width = 0, height = 0;
    guardedConversion("sws_scale", [&] {
        written = codec->writePicture(target.bytes, output.width, output.height, target.pitch, target.size);
        if (!written)
            codec->pictureSize(width, height);
    });
    // The frame buffer has the header's size; a picture of another size is refused.
    if (!written && (width != output.width || height != output.height) && !sizeWarned) {
        sizeWarned = true;
        System::Log::warn(kPlace,
            "video picture size differs from the stream header: %d x %d, header %d x %d", width, height, output.width,
            output.height);
    }
    return written;
}

// Restarts packet and picture numbering together at the key frame. A current of -1 says that no
// picture is held, and the pending marks are dropped because they belong to packets from before
// the flush.
void VideoDecompressor::seek(int32_t keyFrame)
{
    guarded("avcodec_flush_buffers", [&] { codec->reset(); });
    positioned = true;
    nextPacket = nextPicture = keyFrame;
    current = currentLast = -1;
    pending.clear();
}

std::string VideoDecompressor::codedMatrix() const { return codec ? codec->codedMatrix() : std::string(); }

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

// The pending queue has one mark for each packet whose picture is still to come, in the order
// sent: false for real data, true for an empty frame that repeats the picture before it. This is
// how pictures leaving the decoder late still get their right numbers.
bool VideoDecompressor::decodeTo(int32_t frame, VideoPacketSource& packets, const Target& target)
{
    if (!codec || !begun || frame < 0 || frame >= packets.getFrameCount())
        return false;
    // The held picture stands for all frames from current to currentLast, so asking again for one
    // of them needs only another conversion.
    if (positioned && current >= 0 && frame >= current && frame <= currentLast)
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
            current = currentLast = nextPicture++;
            if (!pending.empty())
                pending.pop_front();
            // Repeats queued right behind this picture widen its range. With nextPicture at 5 and
            // marks false, true, true, the picture becomes 5, the repeats 6 and 7, and nextPicture
            // ends at 8.
            while (!pending.empty() && pending.front()) {
                currentLast = nextPicture++;
                pending.pop_front();
            }
            if (frame >= current && frame <= currentLast)
                return writeCurrent(target);
        }
        // A drained decoder has no more pictures to give, so the frame is not reachable; clearing
        // positioned makes the next request start with a seek.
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
                // A frame stored empty repeats the picture before it: the current one when
                // the decoder holds nothing back, else the one the last packet gives.
                if (!pending.empty()) {
                    pending.push_back(true);
                } else if (current >= 0 && currentLast == nextPicture - 1) {
                    currentLast = nextPicture++;
                    if (frame == currentLast)
                        return writeCurrent(target);
                }
                continue;
            }
            guarded("avcodec_send_packet", [&] { error = codec->send(packet.data(), packet.size(), keyFrame); });
            pending.push_back(false);
        } else {
            // Past the last packet an empty send tells the decoder to hand out the pictures it
            // still holds back, and the loop goes on collecting them.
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
    // A packet from outside the numbered sequence breaks the link between pictures and frame
    // numbers, so the next decodeTo has to seek first.
    positioned = false;
    int error = 0;
    bool taken = false;
    guarded("avcodec_send_packet", [&] {
        error = codec->send(static_cast<const uint8_t*>(data), bytes, !notKeyFrame);
        // Takes at most one picture; if the decoder keeps this one back for now, the result is
        // false.
        taken = error >= 0 && codec->takePicture();
    });
    return taken && writeCurrent({frameBuffer.data(), rowBytes, frameBuffer.size()});
}

void VideoDecompressor::close()
{
    begun = positioned = false;
    if (!codec)
        return;
    // Freeing waits for the decoder's threads to end, so it is a guarded call too; after a
    // fault the builder has logged it, and the decoder stays as it was.
    try {
        guarded("avcodec_free_context", [&] { codec->close(); });
    } catch (const std::exception&) {
    }
    // After a fault the pointer was already released in onFault, so this frees only a decoder that
    // closed normally.
    codec.reset();
}

} // namespace Media
