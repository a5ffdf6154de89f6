#pragma once
// A compressed audio stream decoded by libavcodec into interleaved signed 16-bit PCM with
// the stream's channel count and rate. The stream's bytes are cut into packets by the
// codec's parser when it has one, else by whole blocks of the format's block align.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct AudioStreamFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra; // the bytes after the 18-byte format record
};

class AudioCodec {
public:
    AudioCodec();
    ~AudioCodec();
    AudioCodec(const AudioCodec&) = delete;
    AudioCodec& operator=(const AudioCodec&) = delete;

    // Tries each decoder libavcodec has for the format tag, the preferred one first.
    // False when the tag is unknown or no decoder accepts the format.
    bool open(const AudioStreamFormat& format);
    bool isOpen() const;
    std::string decoderName() const;

    struct Result {
        size_t consumed = 0; // input bytes taken (whole packets, or all that the parser took)
        size_t produced = 0; // PCM bytes written to the output
        int error = 0;       // 0, or FFmpeg's negative error code
    };
    // Decodes from data until the input runs out or capacity bytes of PCM are written;
    // decoded PCM beyond capacity is kept for the next call, and no further input is taken
    // while it waits. endOfStream drains the decoder's delayed output. The bytes need no
    // padding after them: nothing past size is read. wholePacket: the bytes are one coded
    // packet as the container stored it (a chunk of a stream without fixed-size blocks),
    // handed to the decoder as they are.
    Result decode(const uint8_t* data, size_t size, bool endOfStream, uint8_t* out, size_t capacity,
        bool wholePacket = false);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Platform
