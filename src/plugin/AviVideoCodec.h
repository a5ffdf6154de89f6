#pragma once
// The compressed side of an AVI video stream: the stream's decompressor opened for its
// handler code (else its own compression code) and set to the first output the program
// reads (YUY2, then 32-bit and 24-bit RGB). Kept apart from the reader so that the reader
// sees plain numbers of the output format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Media {
class VideoDecompressor;
class VideoPacketSource;
} // namespace Media

namespace Plugin {

class AviVideoCodec {
public:
    // format: the stream's "strf" bytes (a BITMAPINFOHEADER and what follows).
    explicit AviVideoCodec(const std::string& format);
    ~AviVideoCodec();
    AviVideoCodec(const AviVideoCodec&) = delete;
    AviVideoCodec& operator=(const AviVideoCodec&) = delete;

    // False when no decoder opens or none writes an output the program reads.
    bool open(uint32_t handler);
    // Picture frame of the stream into the frame buffer (bottom-up DIB rows).
    bool decodeFrame(int32_t frame, Media::VideoPacketSource& packets);
    // The picture straight into the caller's rows (see Media::VideoDecompressor).
    bool decodeFrameInto(int32_t frame, Media::VideoPacketSource& packets, uint8_t* target, size_t pitch,
        size_t bytes);
    static size_t writeSlack();

    uint32_t getCompression() const { return compression; }
    uint16_t getBitCount() const { return bitCount; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    const uint8_t* getFrame() const;
    // The colour matrix the last picture's YUV was coded with; empty when the stream does
    // not say.
    std::string codedMatrix() const;
    uint32_t getFrameBytes() const;

private:
    const std::string format;
    std::unique_ptr<Media::VideoDecompressor> decoder;
    uint32_t compression = 0;
    uint16_t bitCount = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace Plugin
