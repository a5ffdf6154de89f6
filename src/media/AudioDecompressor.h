#pragma once
// Compressed audio of a media file (any format tag other than PCM and IEEE float) decoded
// to 16-bit PCM with the stream's channels and rate. The reader appends compressed bytes,
// calls decode, and takes the decoded bytes; both buffers hold two seconds of decoded
// PCM. Calls into codec code run under the fault guard: a codec that faults becomes an
// error, and its format tag is not decoded again in this process.
#include <cstdint>
#include <memory>

#include "platform/codec/AudioCodec.h"
#include "system/File.h"

namespace Media {

// The fields of a WAVEFORMATEX record, with its extra bytes.
using WaveFormat = Platform::AudioStreamFormat;

class AudioDecompressor {
public:
    // The stream's format record as stored in the file (with its extra bytes); none when
    // bytes is 0.
    AudioDecompressor(const void* format, uint32_t bytes);
    ~AudioDecompressor();
    AudioDecompressor(const AudioDecompressor&) = delete;
    AudioDecompressor& operator=(const AudioDecompressor&) = delete;

    // Finds a decoder for the source's format tag and opens it; false when there is no
    // source format or no decoder accepts it. Throws "unsupported audio format." for a
    // record whose channels, rate or block size no real stream has (the buffers' size
    // follows from them).
    bool findDriver();
    bool isOpen() const { return codec != nullptr; }
    // The waiting bytes of each decode are one packet as stored (chunks of a stream without
    // fixed-size blocks, such as MP3 or AAC in AVI), not a run of bytes to cut into packets.
    void setWholePackets(bool on) { wholePackets = on; }

    // Appends compressed bytes after the waiting ones; throws "not enough source buffer."
    // when they do not fit.
    void insertSourceData(const void* data, uint32_t bytes);
    // Decodes the waiting bytes (whole packets only; the rest moves to the start of the
    // source buffer). endOfStream also takes what the decoder still holds back.
    void decode(bool endOfStream = false);
    // Copies up to bytes decoded bytes that the reader has not taken yet; returns how many.
    uint32_t takeDecoded(void* out, uint32_t bytes);

    const WaveFormat& getSourceFormat() const { return source; }
    const WaveFormat& getDestinationFormat() const { return destination; }
    uint32_t getSourceWaiting() const { return sourceWaiting; }
    uint32_t getDestinationUsed() const { return destinationUsed; }
    uint32_t getDecodedRemaining() const { return decodedRemaining; }
    const uint8_t* getDestination() const { return destinationBuffer.data(); }

private:
    System::DataBuffer sourceFormat;
    WaveFormat source;
    WaveFormat destination;
    std::unique_ptr<Platform::AudioCodec> codec;
    System::DataBuffer sourceBuffer;
    System::DataBuffer destinationBuffer;
    uint32_t sourceWaiting = 0;
    uint32_t destinationUsed = 0;
    uint32_t decodedRemaining = 0;
    bool wholePackets = false;
};

} // namespace Media
