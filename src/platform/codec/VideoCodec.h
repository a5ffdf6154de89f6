#pragma once
// A compressed (or raw) video stream decoded by libavcodec, the decoder chosen from the
// stream's FourCC. Pictures come out in display order; the caller counts them. The
// current picture is converted on request into a DIB-style output format.
//
// Decoders of streams with pictures that depend on others (H.264, HEVC, ...) decode on
// frame threads of their own, which pictures pass through in turn: each picture then comes
// out some packets later. Those threads are recorded in faultContext(); the calls that may
// wait for them (open, send, reset, close) are to be made through it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/FaultGuard.h"

namespace Platform {

struct VideoStreamFormat {
    uint32_t compression = 0; // FourCC, 0 for uncompressed RGB
    int32_t width = 0;
    int32_t height = 0;       // positive: bottom-up rows for uncompressed RGB
    uint16_t bitCount = 0;
    std::vector<uint8_t> extra; // bytes after the 40-byte header (codec setup data)
    // 0: frame threads for the decoders they pay for; 1: every decoder on the calling thread.
    int threads = 0;
};

class VideoCodec {
public:
    VideoCodec();
    ~VideoCodec();
    VideoCodec(const VideoCodec&) = delete;
    VideoCodec& operator=(const VideoCodec&) = delete;

    // False when no decoder knows the FourCC or none opens.
    bool open(const VideoStreamFormat& format);
    bool isOpen() const;
    std::string decoderName() const;
    // The number of threads the decoder works on besides the caller's (0 without threads).
    size_t decoderThreads() const;
    // Frees the decoder. Without it the destructor does so, under the fault guard: when the
    // decoder has faulted, or faults then, it is left as it is (leaked).
    void close();
    Platform::FaultContext& faultContext() { return *threadGuard; }

    // Whether pictures can be written as (compression, bits): BI_RGB 24 and 32 bits
    // (bottom-up rows), YUY2 and UYVY 16 bits (top-down).
    static bool isOutputSupported(uint32_t compression, uint16_t bitCount);
    // false besides for a YUV output of a decoder known to make RGB pictures.
    bool setOutput(uint32_t compression, uint16_t bitCount);

    // Sends one packet; null data or size 0 with endOfStream drains the decoder. Returns
    // 0 or FFmpeg's negative error code. Decoded pictures wait in display order.
    int send(const uint8_t* data, size_t size, bool keyFrame, bool endOfStream = false);
    size_t picturesWaiting() const;
    // Makes the oldest waiting picture the current one; false when none waits.
    bool takePicture();
    // True after a drain has released every picture.
    bool isDrained() const;
    // Forgets the pictures and the decoder's references (before a seek).
    void reset();
    // The converter stores whole vectors, so a picture may overwrite up to this many bytes
    // after its last row: the memory handed to writePicture must reach that far.
    static constexpr size_t kWriteSlack = 64;
    // The size of the current picture as the decoder delivered it; false when there is none.
    bool pictureSize(int& width, int& height) const;
    // The colour matrix the current picture's YUV was coded with ("BT.601", "BT.709",
    // "BT.2020"), or empty when the stream does not say (or the picture is not YUV).
    std::string codedMatrix() const;
    // Writes the current picture in the output format into memory holding height rows of
    // rowBytes, each at least width pixels, plus kWriteSlack bytes. False when there is no
    // current picture, the conversion fails, the memory is too small, or the picture is not
    // width x height (a stream whose pictures differ from its header): the picture is
    // refused rather than written past the buffer.
    bool writePicture(uint8_t* out, int width, int height, size_t rowBytes, size_t bytes);

private:
    struct State;
    std::unique_ptr<State> state;
    std::unique_ptr<FaultContext> threadGuard;
};

} // namespace Platform
