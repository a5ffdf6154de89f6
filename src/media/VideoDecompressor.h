#pragma once
// Compressed video frames of a media file decoded through libavcodec, the decoder chosen
// by the stream's FourCC, into a DIB-style output format in the frame buffer.
// decodeFrame gives exactly frame N for a request of frame N: it seeks to the key frame
// before N when it must, and feeds the packets after N that a decoder with reordering
// delay (B-frames, and the frame threads of decoders that have them) needs before it
// releases picture N. Calls into codec code run under the fault guard, which covers the
// decoder's own threads too; a codec that faults becomes an error and its FourCC is not
// decoded again in this process.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "system/File.h"

namespace Platform {
class VideoCodec;
}

namespace Media {

class VideoPacketSource;

// The fields of a BITMAPINFOHEADER record.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
};

class VideoDecompressor {
public:
    // The stream's format record as stored in the file: a BITMAPINFOHEADER and any codec
    // setup bytes after it.
    VideoDecompressor(const void* format, uint32_t bytes);
    ~VideoDecompressor();
    VideoDecompressor(const VideoDecompressor&) = delete;
    VideoDecompressor& operator=(const VideoDecompressor&) = delete;

    // Finds and opens a decoder for the source's FourCC; false when there is none.
    bool open();
    // 1 keeps every decoder on the calling thread; 0 (the default) gives the decoders that
    // gain from it frame threads. Takes effect at the next open().
    void setDecodeThreads(int count) { decodeThreads = count; }
    // Chooses the output format (bitCount 0 keeps the source's); false when it cannot be
    // written. May be called again with other formats until one is accepted.
    bool begin(uint32_t compression, uint16_t bitCount);
    // Frame-exact decoding: the frame buffer receives picture frame of the source.
    bool decodeFrame(int32_t frame, VideoPacketSource& source);
    // The same picture written straight into the caller's memory: rows pitch bytes apart
    // (at least getRowBytes()), bytes in all, which must reach writeSlack() bytes past the
    // last row. For top-down outputs (YUY2) this is the picture in image row order, with
    // no copy through the frame buffer.
    bool decodeFrameInto(int32_t frame, VideoPacketSource& source, uint8_t* target, size_t pitch, size_t bytes);
    static size_t writeSlack();
    // One packet in stored order; true when a picture came out (the oldest one waiting),
    // false while the decoder still holds pictures back or on failure.
    bool decode(const void* data, uint32_t bytes, bool notKeyFrame);
    void close();

    const BitmapInfoHeader& getSourceFormat() const { return source; }
    const BitmapInfoHeader& getOutputFormat() const { return output; }
    uint32_t getRowBytes() const { return rowBytes; }
    const uint8_t* getFrame() const { return frameBuffer.data(); }
    // The colour matrix of the last picture's YUV ("BT.601", ...), empty when unknown.
    std::string codedMatrix() const;
    uint32_t getFrameBytes() const { return begun ? output.sizeImage : 0; }

private:
    // A call into the decoder, which may wait for its threads.
    template <class F>
    void guarded(const char* call, F&& function);
    // A call that converts the current picture into memory of the caller's: the
    // converter's threads write into it, so the call is never ended while it waits.
    template <class F>
    void guardedConversion(const char* call, F&& function);
    template <class F>
    void onFault(F&& call);
    void seek(int32_t keyFrame);
    struct Target {
        uint8_t* bytes;
        size_t pitch;
        size_t size;
    };
    bool decodeTo(int32_t frame, VideoPacketSource& source, const Target& target);
    bool writeCurrent(const Target& target);

    System::DataBuffer sourceFormat;
    BitmapInfoHeader source;
    BitmapInfoHeader output;
    uint32_t rowBytes = 0;
    System::DataBuffer frameBuffer;
    System::DataBuffer packet;
    std::unique_ptr<Platform::VideoCodec> codec;
    bool begun = false;
    bool sizeWarned = false; // a picture of another size than the header was reported
    int decodeThreads = 0;

    // Position of the frame-exact reading.
    bool positioned = false;
    int32_t nextPacket = 0;   // stored index of the next packet to send
    int32_t nextPicture = 0;  // frame index of the next picture the decoder releases
    int32_t current = -1;     // frame index of the decoder's current picture
    int32_t currentLast = -1; // the last frame showing it (frames stored empty repeat it)
    // The frames after the position whose pictures have not come out, in stored order:
    // false for a packet sent, true for a frame stored empty, which repeats the picture
    // before it once that has come out.
    std::deque<bool> pending;
};

} // namespace Media
