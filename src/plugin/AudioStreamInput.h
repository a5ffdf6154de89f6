#pragma once
// The audio of an AVI or WAV file as one-second blocks: which formats are read (16- and
// 24-bit PCM and 32-bit float directly, WAVE_FORMAT_EXTENSIBLE with such a sub-format
// counted as its plain tag, anything else through a decoder to 16-bit PCM) and the block
// reads over the stream's chunks. A WAV file's data is handed in as pieces of its one
// chunk, so both files read through the same index walk.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/AudioBlockBuffer.h"
#include "plugin/ByteSource.h"

namespace Media {
class AudioDecompressor;
}

namespace Plugin {

class AudioStreamInput {
public:
    // One stored piece of the stream: bytes of the stream before it, where it lies, its size.
    struct Chunk {
        uint64_t before = 0;
        uint64_t position = 0;
        uint32_t size = 0;
    };

    // The fields of the stored format record (a WAVEFORMATEX and what follows).
    struct Format {
        uint16_t formatTag = 0; // WAVE_FORMAT_EXTENSIBLE with a PCM or float sub-format: 1 or 3
        uint16_t channels = 0;
        uint32_t sampleRate = 0;
        uint32_t bytesPerSecond = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
    };
    // False when the record is shorter than its 16 fixed bytes.
    static bool parseFormat(const std::string& record, Format& format);

    AudioStreamInput();
    ~AudioStreamInput();
    AudioStreamInput(const AudioStreamInput&) = delete;
    AudioStreamInput& operator=(const AudioStreamInput&) = delete;

    // Chooses how the stream is read; false when it cannot be (a short record, an
    // unsupported sample format, no decoder, an implausible rate or channel count).
    bool open(const std::string& record);
    // Each chunk is one coded packet (a stream without fixed-size blocks); set before open.
    void setWholePackets(bool on) { wholePackets = on; }
    bool usesDecoder() const { return decoder != nullptr; }
    // The format of the blocks: tag 1 with 16 or 24 bits, or tag 3 with 32 bits.
    uint32_t getFormatTag() const { return formatTag; }
    uint32_t getBitsPerSample() const { return bitsPerSample; }
    uint32_t getChannels() const { return channels; }
    uint32_t getSampleRate() const { return sampleRate; }
    // The source's block size (at least 1).
    uint32_t getSourceBlockAlign() const { return sourceBlockAlign; }

    // Block `block` (one second of output): starts at stream byte offset `offset` unless
    // it follows the last block read through a decoder, which continues the decoding.
    // Takes the process-wide audio read buffer. Read failures throw. A decoder's first
    // `dropped` sample frames from the offset come before the block and are left out.
    std::shared_ptr<Media::AudioBlockBuffer> readBlock(int32_t block, uint64_t offset, ByteSource& source,
        const std::vector<Chunk>& chunks, uint64_t dropped = 0);
    // The same for a stream whose chunks are coded frames of scale / rate seconds each.
    // Decoding starts a few frames before the one holding the block's first sample, as such
    // frames lean on the ones before them (MP3's bit reservoir, AAC's overlapping
    // transforms), and what comes before that sample is dropped.
    std::shared_ptr<Media::AudioBlockBuffer> readFramedBlock(int32_t block, uint32_t scale, uint32_t rate,
        ByteSource& source, const std::vector<Chunk>& chunks, uint64_t total);

private:
    void restartDecoder();

    std::string record;
    std::unique_ptr<Media::AudioDecompressor> decoder;
    uint32_t formatTag = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t sourceBlockAlign = 1;
    // Where a decoder's reading goes on (under the audio read buffer's mutex).
    size_t nextChunk = 0;
    int32_t lastBlock = -256;
    std::vector<uint8_t> compressed;
    bool wholePackets = false;
};

} // namespace Plugin
