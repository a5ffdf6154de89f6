#pragma once
// Picture files a hostile project brings, built byte by byte: headers that claim far more
// than their data codes, a progressive JPEG of hundreds of scans over a large picture, a
// real PNG of zeros larger than any picture is read, and an SVG that references one large
// entity thousands of times.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport::Pictures {

inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

namespace Jpeg {

inline std::string segment(uint8_t marker, const std::string& body)
{
    return std::string{char(0xFF), char(marker)} + be16(uint32_t(body.size() + 2)) + body;
}
// Quantisation table 0 of ones.
inline std::string quantisation() { return segment(0xDB, std::string(1, '\0') + std::string(64, '\1')); }
// A frame of one grey component.
inline std::string frame(uint8_t marker, int width, int height)
{
    return segment(marker, std::string(1, '\x08') + be16(uint32_t(height)) + be16(uint32_t(width))
            + std::string{1, 1, 0x11, 0});
}
// A Huffman table: class 0 (DC) or 1 (AC), the number of codes of each length, the symbols.
inline std::string huffman(int tableClass, const std::vector<uint8_t>& counts, const std::string& symbols)
{
    std::string body(1, char(tableClass << 4));
    for (int i = 0; i < 16; ++i)
        body += char(i < int(counts.size()) ? counts[size_t(i)] : 0);
    return segment(0xC4, body + symbols);
}
inline std::string scan(int start, int end, int high, int low)
{
    return segment(0xDA, std::string{1, 1, 0, char(start), char(end), char(high << 4 | low)});
}

// Bits most significant first, with the 0 byte JPEG puts after every FF of data.
class Bits {
public:
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte = uint8_t(byte << 1 | ((value >> i) & 1));
            if (++filled == 8) {
                out += char(byte);
                if (byte == 0xFF)
                    out += '\0';
                byte = 0;
                filled = 0;
            }
        }
    }
    std::string finish()
    {
        while (filled)
            put(1, 1);
        return out;
    }

private:
    std::string out;
    uint8_t byte = 0;
    int filled = 0;
};

} // namespace Jpeg

// A real one-block JPEG whose frame says width x height, with a comment of padding before
// the frame: the decoder fills the rest of the picture with nothing.
inline std::string paddedJpeg(int width, int height, size_t padding)
{
    using namespace Jpeg;
    Bits bits;
    bits.put(0, 1); // DC difference 0
    bits.put(0, 1); // end of block
    return std::string("\xFF\xD8", 2) + quantisation() + segment(0xFE, std::string(padding, 'x'))
        + frame(0xC0, width, height) + huffman(0, {1}, std::string(1, '\0')) + huffman(1, {1}, std::string(1, '\0'))
        + scan(0, 63, 0, 0) + bits.finish() + "\xFF\xD9";
}

// A progressive grey JPEG: its DC scan (a bit a block when full, else a few bytes), an AC
// scan of end-of-block runs, then that many refinement scans of runs. Every scan makes the
// decoder visit every block of the picture.
inline std::string progressiveJpeg(int width, int height, int refinements, bool fullDc)
{
    using namespace Jpeg;
    const int64_t blocks = int64_t((width + 7) / 8) * ((height + 7) / 8);
    Bits dc;
    for (int64_t i = 0; i < (fullDc ? blocks : 64); ++i)
        dc.put(0, 1);
    // Runs of 16384 to 32767 blocks: the symbol 0xE0 (one bit) and 14 bits of length.
    Bits runs;
    const int64_t count = (blocks + 32766) / 32767;
    for (int64_t i = 0; i < count; ++i) {
        runs.put(0, 1);
        runs.put(uint32_t(blocks / count + (i < blocks % count ? 1 : 0) - 16384), 14);
    }
    const std::string runData = runs.finish();
    std::string out = std::string("\xFF\xD8", 2) + quantisation() + frame(0xC2, width, height)
        + huffman(0, {1}, std::string(1, '\0')) + huffman(1, {1, 1}, std::string("\xE0\x00", 2));
    out += scan(0, 0, 0, 0) + dc.finish();
    out += scan(1, 63, 0, 1) + runData;
    for (int i = 0; i < refinements; ++i)
        out += scan(1, 63, 1, 0) + runData;
    return out + "\xFF\xD9";
}

// A BMP of the bits and compression (0 plain, 1 eight-bit runs) over the given data.
inline std::string bmp(int width, int height, int bits, int compression, const std::string& data)
{
    const std::string palette(bits <= 8 ? size_t(4) << bits : 0, '\0');
    const uint32_t offset = uint32_t(14 + 40 + palette.size());
    return "BM" + le32(offset + uint32_t(data.size())) + le32(0) + le32(offset) + le32(40) + le32(uint32_t(width))
        + le32(uint32_t(height)) + le16(1) + le16(uint32_t(bits)) + le32(uint32_t(compression))
        + le32(uint32_t(data.size())) + le32(2835) + le32(2835) + le32(0) + le32(0) + palette + data;
}
// Eight-bit runs of 255 pixels of colour 0 in `bytes` bytes, then the end of the picture.
inline std::string runsOfZero(size_t bytes)
{
    std::string data;
    for (size_t i = 0; i + 4 <= bytes; i += 2)
        data += std::string("\xFF\x00", 2);
    return data + std::string("\x00\x01", 2);
}

inline std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string both = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(both.data()), uInt(both.size()));
    return be32(uint32_t(data.size())) + both + be32(uint32_t(crc));
}
// A real eight-bit RGBA PNG of transparent zeros, compressed as well as deflate can.
inline std::string zeroPng(int width, int height)
{
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<Bytef> row(size_t(width) * 4 + 1, 0);
    std::string idat;
    std::vector<Bytef> out(1 << 16);
    auto pump = [&](int flush) {
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    const std::string header = be32(uint32_t(width)) + be32(uint32_t(height)) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat)
        + pngChunk("IEND", "");
}

// An SVG whose entity of 60,000 characters is referenced that many times, in a text
// element or in one attribute.
inline std::string entitySvg(int references, bool inAttribute)
{
    std::string uses;
    for (int i = 0; i < references; ++i)
        uses += "&e;";
    const std::string body = inAttribute
        ? R"(<rect width="10" height="10" fill="#ff0000" data-x=")" + uses + "\"/>"
        : R"(<text x="0" y="20">)" + uses + R"(</text><rect width="10" height="10" fill="#ff0000"/>)";
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \"" + std::string(60000, 'A') + "\">]>\n"
        + R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)" + body + "</svg>\n";
}

} // namespace TestSupport::Pictures
