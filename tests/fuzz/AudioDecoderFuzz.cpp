// Compressed audio as a media file hands it to the audio decompressor: a format record
// (tag, channels, rate, block size, bits, setup bytes) and then packets, each appended,
// decoded and taken like the reader does, the last with the end of the stream.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "media/AudioDecompressor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    return 0;
}

namespace {

// Format tags with a decoder, so most inputs reach one; the last entry reads the tag from
// the input.
constexpr uint16_t kTags[] = {0x0002, 0x0011, 0x0055, 0x0050, 0x00FF, 0x1610, 0x0160, 0x0161, 0x0162, 0x0006,
    0x0007, 0x2000, 0x2001, 0x0031, 0x0045, 0x0022, 0x0040, 0x0064, 0x0069, 0xF1AC, 0x674F, 0x0000};

void put16(std::string& out, uint32_t v) { out += char(v & 0xff), out += char((v >> 8) & 0xff); }
void put32(std::string& out, uint32_t v) { put16(out, v & 0xffff), put16(out, v >> 16); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    uint16_t tag = kTags[input.byte() % std::size(kTags)];
    const uint16_t rawTag = input.u16();
    if (tag == 0)
        tag = rawTag;
    const uint16_t channels = input.byte() % 9;
    const uint32_t rate = input.u32();
    const uint32_t averageBytes = input.u32();
    const uint16_t blockAlign = input.u16();
    const uint16_t bits = input.u16();
    const std::string_view extra = input.until("PKT|");

    std::string format;
    put16(format, tag);
    put16(format, channels);
    put32(format, rate);
    put32(format, averageBytes);
    put16(format, blockAlign);
    put16(format, bits);
    put16(format, uint16_t(extra.size()));
    format.append(extra);

    Media::AudioDecompressor decoder(format.data(), uint32_t(format.size()));
    try {
        if (!decoder.findDriver())
            return 0;
        std::vector<uint8_t> out(4096);
        while (true) {
            const std::string_view packet = input.until("PKT|");
            const bool end = input.empty();
            decoder.insertSourceData(packet.data(), uint32_t(packet.size()));
            decoder.decode(end);
            while (decoder.takeDecoded(out.data(), uint32_t(out.size())) > 0) {
            }
            if (end)
                break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
