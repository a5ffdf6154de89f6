// Compressed video as a media file hands it to the video decompressor: a BITMAPINFOHEADER
// (FourCC, size, bits) with setup bytes, an output format, then packets decoded in stored
// order and afterwards by frame number through a packet source, as the AVI reader does.
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "media/VideoDecompressor.h"
#include "media/VideoPacketSource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    return 0;
}

namespace {

constexpr uint32_t fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Codes with a decoder, so most inputs reach one; 0 to 3 are the plain, RLE and bit-field
// forms. The last entry reads the code from the input.
constexpr uint32_t kCodes[] = {0, 1, 2, 3, fourcc("YUY2"), fourcc("UYVY"), fourcc("YV12"), fourcc("I420"),
    fourcc("MJPG"), fourcc("H264"), fourcc("avc1"), fourcc("XVID"), fourcc("DIVX"), fourcc("DX50"), fourcc("MP42"),
    fourcc("MP43"), fourcc("WMV1"), fourcc("WMV2"), fourcc("WMV3"), fourcc("VP80"), fourcc("HFYU"), fourcc("FFV1"),
    fourcc("mpg2"), fourcc("MPEG"), fourcc("cvid"), fourcc("MSVC"), fourcc("tscc"), fourcc("png "), fourcc("HEVC"),
    fourcc("AV01"), fourcc("VP90"), fourcc("dvsd"), fourcc("MJ2C"), fourcc("ULRG"), fourcc("MAGY"), 0xffffffff};

struct Output {
    uint32_t compression;
    uint16_t bitCount;
};
constexpr Output kOutputs[] = {{0, 24}, {0, 32}, {0, 16}, {0, 0}, {fourcc("YUY2"), 16}, {fourcc("UYVY"), 16},
    {0, 8}, {3, 32}};

void put16(std::string& out, uint32_t v) { out += char(v & 0xff), out += char((v >> 8) & 0xff); }
void put32(std::string& out, uint32_t v) { put16(out, v & 0xffff), put16(out, v >> 16); }

class Packets final : public Media::VideoPacketSource {
public:
    struct Packet {
        std::string_view bytes;
        bool key;
    };
    std::vector<Packet> list;
    int32_t getFrameCount() const override { return int32_t(list.size()); }
    int32_t getKeyFrame(int32_t frame) const override
    {
        for (int32_t i = frame; i > 0; --i)
            if (i < int32_t(list.size()) && list[size_t(i)].key)
                return i;
        return 0;
    }
    bool readPacket(int32_t frame, System::DataBuffer& bytes, bool& keyFrame) override
    {
        if (frame < 0 || frame >= int32_t(list.size()))
            return false;
        const Packet& p = list[size_t(frame)];
        bytes.allocMemory(uint32_t(p.bytes.size()));
        if (!p.bytes.empty())
            std::memcpy(bytes.data(), p.bytes.data(), p.bytes.size());
        keyFrame = p.key;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    uint32_t code = kCodes[input.byte() % std::size(kCodes)];
    const uint32_t rawCode = input.u32();
    if (code == 0xffffffff)
        code = rawCode;
    // Sides up to 2048 either way (negative heights are top-down pictures): larger ones only
    // make the frame buffer slow to fill.
    const int32_t width = int16_t(input.u16()) % 2049;
    const int32_t height = int16_t(input.u16()) % 2049;
    const uint16_t bits = input.u16();
    const uint32_t sizeImage = input.u32();
    const Output output = kOutputs[input.byte() % std::size(kOutputs)];
    const std::string_view rest = input.remaining();
    Fuzz::Input body(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    const std::string_view extra = body.until("PKT|");

    std::string format;
    put32(format, 40);
    put32(format, uint32_t(width));
    put32(format, uint32_t(height));
    put16(format, 1);
    put16(format, bits);
    put32(format, code);
    put32(format, sizeImage);
    format.append(16, '\0');
    format.append(extra);

    Packets packets;
    while (!body.empty()) {
        const std::string_view packet = body.until("PKT|");
        // The first byte of each packet marks a key frame.
        packets.list.push_back({packet.empty() ? packet : packet.substr(1), packet.empty() || (packet[0] & 1)});
    }

    Media::VideoDecompressor decoder(format.data(), uint32_t(format.size()));
    try {
        if (!decoder.open() || !decoder.begin(output.compression, output.bitCount))
            return 0;
        for (const auto& packet : packets.list)
            decoder.decode(packet.bytes.data(), uint32_t(packet.bytes.size()), !packet.key);
        // Random access: the last frame, the first, then one in the middle.
        const int32_t count = packets.getFrameCount();
        for (int32_t frame : {count - 1, 0, count / 2})
            decoder.decodeFrame(frame, packets);
    } catch (const std::exception&) {
    }
    return 0;
}
