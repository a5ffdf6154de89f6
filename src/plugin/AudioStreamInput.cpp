#include "plugin/AudioStreamInput.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "media/AudioDecompressor.h"
#include "media/LittleEndian.h"
#include "plugin/ReadBuffers.h"
#include "system/Exception.h"

namespace Plugin {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
// A WAVEFORMATEXTENSIBLE: the 18-byte record, 22 extra bytes, the sub-format GUID at 24.
constexpr size_t kExtensibleBytes = 40;
constexpr size_t kSubFormatAt = 24;
// The fixed tail of the KSDATAFORMAT_SUBTYPE GUIDs whose first two bytes are a format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// One second of output is allocated per read: rates and channel counts beyond any real
// stream are refused rather than allocated.
constexpr uint32_t kMaxSampleRate = 768000;
constexpr uint32_t kMaxChannels = 16;

} // namespace

bool AudioStreamInput::parseFormat(const std::string& record, Format& format)
{
    using Media::LittleEndian::read16;
    using Media::LittleEndian::read32;
    if (record.size() < 16)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(record.data());
    format.formatTag = read16(p);
    format.channels = read16(p + 2);
    format.sampleRate = read32(p + 4);
    format.bytesPerSecond = read32(p + 8);
    format.blockAlign = read16(p + 12);
    format.bitsPerSample = read16(p + 14);
    if (format.formatTag == kTagExtensible && record.size() >= kExtensibleBytes &&
        std::memcmp(p + kSubFormatAt + 2, kSubFormatTail, sizeof kSubFormatTail) == 0) {
        const uint16_t sub = read16(p + kSubFormatAt);
        if (sub == kTagPcm || sub == kTagFloat)
            format.formatTag = sub;
    }
    return true;
}

AudioStreamInput::AudioStreamInput() = default;
AudioStreamInput::~AudioStreamInput() = default;

bool AudioStreamInput::open(const std::string& stored)
{
    Format source;
    if (!parseFormat(stored, source))
        return false;
    if (source.channels == 0 || source.channels > kMaxChannels || source.sampleRate == 0 ||
        source.sampleRate > kMaxSampleRate)
        return false;
    record = stored;
    sourceBlockAlign = source.blockAlign ? source.blockAlign : std::max(1u, uint32_t(source.channels) * source.bitsPerSample / 8);
    if (source.formatTag == kTagPcm || source.formatTag == kTagFloat) {
        formatTag = source.formatTag;
        bitsPerSample = source.bitsPerSample;
    } else {
        decoder = std::make_unique<Media::AudioDecompressor>(stored.data(), uint32_t(stored.size()));
        decoder->setWholePackets(wholePackets);
        bool found = false;
        try {
            found = decoder->findDriver();
        } catch (const std::exception&) {
            found = false; // a decoder that faulted is refused for the rest of the session
        }
        if (!found) {
            decoder.reset();
            return false;
        }
        formatTag = kTagPcm;
        bitsPerSample = 16;
    }
    channels = source.channels;
    sampleRate = source.sampleRate;
    // 8-bit and 32-bit integer PCM are not read.
    return (formatTag == kTagPcm && (bitsPerSample == 16 || bitsPerSample == 24)) ||
           (formatTag == kTagFloat && bitsPerSample == 32);
}

void AudioStreamInput::restartDecoder()
{
    // A fresh decoder forgets the waiting bytes and the state of the stream before.
    decoder = std::make_unique<Media::AudioDecompressor>(record.data(), uint32_t(record.size()));
    decoder->setWholePackets(wholePackets);
    if (!decoder->findDriver()) {
        decoder.reset();
        throw System::Exception::make("Plugin::AudioStreamInput::readBlock", "audio decoder can not be opened.");
    }
}

std::shared_ptr<Media::AudioBlockBuffer> AudioStreamInput::readBlock(int32_t block, uint64_t offset,
    ByteSource& source, const std::vector<Chunk>& chunks, uint64_t dropped)
{
    Cache::AudioStagingBuffer& buffer = ReadBuffers::audio();
    std::lock_guard lock(buffer.mutex);
    buffer.formatTag = formatTag;
    buffer.bitsPerSample = bitsPerSample;
    buffer.channels = channels;
    buffer.sampleRate = sampleRate;
    const size_t size = size_t(channels) * (bitsPerSample / 8) * sampleRate;
    buffer.bytes.allocMemory(size);
    buffer.bytes.setSize(size);
    uint8_t* out = buffer.bytes.data();
    std::memset(out, 0, size);

    const bool continuing = decoder && block == lastBlock + 1 && block > 0;
    lastBlock = -256; // set again only when this read succeeds
    size_t filled = 0;
    uint64_t inner = 0;
    // Decoded bytes before the block's start, dropped as they come (through the block's
    // own memory, which they precede).
    uint64_t skip = continuing || !decoder ? 0 : dropped * channels * 2;
    auto takeDecoded = [&] {
        uint32_t taken = 0;
        while (skip > 0) {
            const uint32_t n = decoder->takeDecoded(out, uint32_t(std::min<uint64_t>(skip, size)));
            if (n == 0)
                return taken;
            skip -= n;
            taken += n;
        }
        const uint32_t n = decoder->takeDecoded(out + filled, uint32_t(size - filled));
        filled += n;
        return taken + n;
    };
    if (block >= 0) {
        if (continuing) {
            filled = decoder->takeDecoded(out, uint32_t(size));
        } else {
            // The last piece that starts at or before the offset.
            auto after = std::upper_bound(chunks.begin(), chunks.end(), offset,
                [](uint64_t at, const Chunk& c) { return at < c.before; });
            nextChunk = after == chunks.begin() ? 0 : size_t(after - chunks.begin()) - 1;
            if (nextChunk < chunks.size() && offset > chunks[nextChunk].before)
                inner = std::min<uint64_t>(offset - chunks[nextChunk].before, chunks[nextChunk].size);
            if (decoder)
                restartDecoder();
        }
        while (filled < size) {
            // Bytes the decoder could not take at once (its output holds two seconds) are
            // decoded before the next chunk.
            if (decoder && decoder->getSourceWaiting() > 0 && inner == 0) {
                decoder->decode();
                if (takeDecoded() > 0)
                    continue;
            }
            if (nextChunk >= chunks.size())
                break;
            const Chunk& chunk = chunks[nextChunk];
            const uint32_t rest = uint32_t(chunk.size - inner);
            if (!decoder) {
                const size_t n = std::min<size_t>(rest, size - filled);
                source.read(chunk.position + inner, out + filled, n);
                filled += n;
            } else {
                compressed.resize(rest);
                source.read(chunk.position + inner, compressed.data(), rest);
                decoder->insertSourceData(compressed.data(), rest);
                decoder->decode();
                takeDecoded();
            }
            ++nextChunk;
            inner = 0;
        }
        // Past the stream's end the block is silent, dropped bytes there included.
        std::memset(out + filled, 0, size - filled);
    }
    auto result = std::make_shared<Media::AudioBlockBuffer>(out, uint32_t(size), formatTag, bitsPerSample, channels);
    lastBlock = block;
    return result;
}

std::shared_ptr<Media::AudioBlockBuffer> AudioStreamInput::readFramedBlock(int32_t block, uint32_t scale,
    uint32_t rate, ByteSource& source, const std::vector<Chunk>& chunks, uint64_t total)
{
    // Chunk k starts at sample k x scale x sampleRate / rate.
    constexpr uint64_t kLeadChunks = 4;
    uint64_t first = 0, dropped = 0;
    if (block > 0 && scale != 0 && rate != 0) {
        const unsigned __int128 sample = (unsigned __int128)uint64_t(block) * sampleRate;
        const unsigned __int128 chunk = (unsigned __int128)uint64_t(block) * rate / scale;
        first = chunk > kLeadChunks ? uint64_t(std::min<unsigned __int128>(chunk - kLeadChunks, UINT64_MAX)) : 0;
        const unsigned __int128 start = (unsigned __int128)first * scale * uint64_t(sampleRate) / rate;
        dropped = uint64_t(std::min<unsigned __int128>(sample - std::min(start, sample), UINT64_MAX));
    }
    const uint64_t offset = first < chunks.size() ? chunks[size_t(first)].before : total;
    return readBlock(block, offset, source, chunks, dropped);
}

} // namespace Plugin
