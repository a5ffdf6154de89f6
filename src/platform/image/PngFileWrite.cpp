#include "platform/image/PngFileWrite.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

namespace {

// The deflate settings of the file: fastest level, runs only, the default window and memory.
constexpr int kLevel = 1;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// The compressed stream is cut into IDAT chunks of this many bytes (the last one shorter),
// as libpng cuts it, so the files keep the bytes they had when libpng wrote them.
constexpr size_t kChunkBytes = 8192;
constexpr uint8_t kPaeth = 4;

void putBigEndian(uint8_t* at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        at[k] = uint8_t(value >> (24 - 8 * k));
}

void appendBigEndian(std::string& bytes, uint32_t value)
{
    uint8_t word[4];
    putBigEndian(word, value);
    bytes.append(reinterpret_cast<const char*>(word), 4);
}

// Length, type, data and the CRC of type and data.
void appendChunk(std::string& bytes, const char type[4], const uint8_t* data, size_t length)
{
    appendBigEndian(bytes, uint32_t(length));
    bytes.append(type, 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (length > 0) { // zlib takes a missing buffer as a request for the starting value
        bytes.append(reinterpret_cast<const char*>(data), length);
        crc = crc32_z(crc, data, length);
    }
    appendBigEndian(bytes, uint32_t(crc));
}

// One pixel row in the file's channel order (R, G, B and maybe A).
void fileOrder(uint8_t* target, const uint8_t* source, int width, PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Rgba:
        std::memcpy(target, source, size_t(width) * 4);
        break;
    case PixelLayout::Bgra:
        for (int x = 0; x < width; ++x, target += 4, source += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, source, 4);
            pixel = (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
            std::memcpy(target, &pixel, 4);
        }
        break;
    case PixelLayout::Bgrx:
        for (int x = 0; x < width; ++x, target += 3, source += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
        break;
    }
}

inline uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

#if defined(__SSE2__)
// The predictor for eight bytes widened to 16 bits.
inline __m128i paethPredictor8(__m128i a, __m128i b, __m128i c)
{
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i sum = _mm_add_epi16(bc, ac);
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
    const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
    const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}
#endif

// The Paeth filter of one row: each byte less the prediction from its left, upper and
// upper-left neighbours in the unfiltered rows. Both rows are preceded by bpp zero bytes
// (nothing left of the first pixel); the row above the first one is all zeros. The
// prediction reads only unfiltered bytes, so every byte of a row is filtered at once.
void paethRow(uint8_t* target, const uint8_t* row, const uint8_t* above, size_t length, int bpp)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i - bpp));
        const __m128i low = paethPredictor8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
            _mm_unpacklo_epi8(c, zero));
        const __m128i high = paethPredictor8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
            _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_sub_epi8(x, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < length; ++i)
        target[i] = uint8_t(row[i] - paethPredictor(row[i - bpp], above[i], above[i - bpp]));
}

// Deflates into the string, growing it as the stream needs; false when memory runs out.
class Deflater {
public:
    explicit Deflater(int windowBits)
    {
        ready = deflateInit2(&stream, kLevel, Z_DEFLATED, windowBits, kMemLevel, Z_RLE) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool started() const { return ready; }

    bool add(std::vector<uint8_t>& out, const uint8_t* data, size_t length, bool last)
    {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(length);
        for (;;) {
            if (used == out.size())
                out.resize(std::max<size_t>(out.size() * 2, 1 << 16));
            stream.next_out = out.data() + used;
            stream.avail_out = uInt(out.size() - used);
            const int result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            used = out.size() - stream.avail_out;
            if (result == Z_STREAM_END)
                return true;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            if (stream.avail_out != 0 && stream.avail_in == 0 && !last)
                return true;
        }
    }

    size_t size() const { return used; }

private:
    z_stream stream{};
    bool ready = false;
    size_t used = 0;
};

// The window of a small picture is cut to the least that holds all of its filtered rows
// (as libpng does): the same bytes as libpng's files, and a smaller stream header value.
int windowBitsFor(size_t filteredBytes)
{
    int bits = kWindowBits;
    if (filteredBytes <= 16384) {
        size_t half = size_t(1) << (bits - 1);
        while (filteredBytes + 262 <= half) {
            half >>= 1;
            --bits;
        }
    }
    return bits == 8 ? 9 : bits;
}

// The stream header of a small picture claims the least window its data needs, which may
// be less than the window it was deflated with (zlib takes no window under 512 bytes).
void claimSmallWindow(uint8_t* header, size_t filteredBytes)
{
    if (filteredBytes > 16384)
        return;
    unsigned info = header[0] >> 4;
    size_t half = size_t(1) << (info + 7);
    while (filteredBytes <= half && half >= 256) {
        --info;
        half >>= 1;
    }
    header[0] = uint8_t((info << 4) | (header[0] & 0x0f));
    header[1] = uint8_t(header[1] & 0xe0);
    header[1] = uint8_t(header[1] + 0x1f - ((unsigned(header[0]) << 8) + header[1]) % 0x1f);
}

} // namespace

std::string encodeQuickPng(const std::string& name, const uint8_t* pixels, int width, int height, int stride,
    PixelLayout layout)
{
    const bool alpha = layout != PixelLayout::Bgrx;
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(bpp);
    const size_t filteredBytes = (rowBytes + 1) * size_t(height);
    std::string bytes;
    try {
        // Two unfiltered rows, each after bpp zero bytes; the filtered row after its filter byte.
        std::vector<uint8_t> rows(2 * (rowBytes + size_t(bpp)), 0);
        std::vector<uint8_t> filtered(rowBytes + 1);
        std::vector<uint8_t> stream;
        uint8_t* above = rows.data() + bpp;
        uint8_t* row = above + rowBytes + bpp;
        Deflater deflater(windowBitsFor(filteredBytes));
        if (!deflater.started())
            throw std::bad_alloc();
        // A single row or column leaves its rows unfiltered, as libpng does.
        const bool paeth = width > 1 && height > 1;
        filtered[0] = paeth ? kPaeth : 0;
        for (int y = 0; y < height; ++y) {
            fileOrder(row, pixels + size_t(stride) * size_t(y), width, layout);
            if (paeth)
                paethRow(filtered.data() + 1, row, above, rowBytes, bpp);
            else
                std::memcpy(filtered.data() + 1, row, rowBytes);
            if (!deflater.add(stream, filtered.data(), filtered.size(), y + 1 == height))
                throw std::bad_alloc();
            std::swap(row, above);
        }
        claimSmallWindow(stream.data(), filteredBytes);

        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        bytes.reserve(sizeof signature + 25 + 21 + deflater.size() + (deflater.size() / kChunkBytes + 1) * 12 + 12);
        bytes.append(reinterpret_cast<const char*>(signature), sizeof signature);
        uint8_t header[13];
        putBigEndian(header, uint32_t(width));
        putBigEndian(header + 4, uint32_t(height));
        header[8] = 8;                // bits a channel
        header[9] = alpha ? 6 : 2;    // RGBA or RGB
        header[10] = header[11] = 0;  // deflate; adaptive filters
        header[12] = 0;               // not interlaced
        appendChunk(bytes, "IHDR", header, sizeof header);
        uint8_t resolution[9];
        putBigEndian(resolution, uint32_t(kImageDotsPerMetre));
        putBigEndian(resolution + 4, uint32_t(kImageDotsPerMetre));
        resolution[8] = 1; // dots a metre
        appendChunk(bytes, "pHYs", resolution, sizeof resolution);
        for (size_t at = 0; at < deflater.size(); at += kChunkBytes)
            appendChunk(bytes, "IDAT", stream.data() + at, std::min(kChunkBytes, deflater.size() - at));
        appendChunk(bytes, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        throw ImageFileError("image file cannot be written: " + name + " (out of memory)");
    }
    return bytes;
}

} // namespace Platform
