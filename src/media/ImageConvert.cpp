/*
 * Converts pixels on the CPU between the storage formats and the half-float working format.
 * toWorking and fromWorking go one texel at a time: readTexel widens a pixel to four floats, an
 * alpha or YUV step changes them, and writeTexel stores them in the target format. The
 * workingTo... functions skip the floats' detour and share one template, workingToBytes, which
 * uses vector code for whole groups of 16 channels and a lookup table for the rest. Both ways must
 * give the same bytes, or the right edge of a picture would differ from its middle.
 */
#include "media/ImageConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "media/CpuFeatures.h"
#include "media/HalfFloat.h"
#include "media/PixelFormat.h"
#include "system/Exception.h"

namespace Media {

namespace {

uint16_t read16(const uint8_t* p)
{
    // Copied rather than read through a cast pointer, so p needs no alignment; the bytes are taken
    // in the machine's own order.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void write16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Float to normalised integers as render targets store them: NaN becomes 0.
uint32_t toUnorm(float value, float maximum)
{
    // This test has to come first: std::clamp hands a NaN back unchanged, and std::lround has no
    // defined result for one.
    if (std::isnan(value))
        return 0;
    // Halves round away from zero: 0.5 with a maximum of 255 is 127.5 and gives 128.
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * maximum));
}

// Results run from -32767 to 32767, so zero sits in the middle of the range and -32768 is never
// produced.
int16_t toSnorm(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// The lower bound is for -32768, which divided by 32767 falls just below -1; it reads as -1.0, the
// same as -32767.
float fromSnorm(uint16_t bits) { return std::max(float(int16_t(bits)) / 32767.0f, -1.0f); }

// Turns the optional block into a reference before any pixel is touched. The two format numbers
// and the place serve only the error text.
const YUVformat::Block& requireBlock(const YUVformat::Block* block, int32_t source, int32_t target,
    const char* place)
{
    if (!block)
        throw System::Exception::makeFormat(place, "unsupported convert format.", "DXGI format %d -> %d", source,
            target);
    return *block;
}

} // namespace

// Neither x nor the row's length is checked here. A format without a case reads as four zeros
// instead of failing, so callers that want an error test the format beforehand.
ImageConvert::Texel ImageConvert::readTexel(const uint8_t* row, int32_t format, int32_t x)
{
    switch (format) {
    case PixelFormat::kRGBA16F: {
        const uint8_t* p = row + size_t(x) * 8;
        return {HalfFloat::toFloat(read16(p)), HalfFloat::toFloat(read16(p + 2)), HalfFloat::toFloat(read16(p + 4)),
            HalfFloat::toFloat(read16(p + 6))};
    }
    case PixelFormat::kRGBA16: {
        const uint8_t* p = row + size_t(x) * 8;
        return {read16(p) / 65535.0f, read16(p + 2) / 65535.0f, read16(p + 4) / 65535.0f, read16(p + 6) / 65535.0f};
    }
    case PixelFormat::kYC48: {
        const uint8_t* p = row + size_t(x) * 8;
        return {fromSnorm(read16(p)), fromSnorm(read16(p + 2)), fromSnorm(read16(p + 4)), fromSnorm(read16(p + 6))};
    }
    case PixelFormat::kRGBA8: {
        const uint8_t* p = row + size_t(x) * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    case PixelFormat::kBGRA8:
    // The fourth byte is returned as stored even for kBGRX8, where it is no alpha; toWorking
    // replaces it with 1.
    case PixelFormat::kBGRX8: {
        const uint8_t* p = row + size_t(x) * 4;
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    }
    case PixelFormat::kYUY2: {
        // Two pixels share four bytes, Y0 Cb Y1 Cr. Pixel 5 belongs to the group at byte 8: its Y
        // is byte 10, its Cb byte 9 and its Cr byte 11. Pixel 4 gets the same Cb and Cr, with no
        // blending between groups.
        const uint8_t* pair = row + size_t(x / 2) * 4;
        return {pair[1] / 255.0f, pair[(x & 1) ? 2 : 0] / 255.0f, pair[3] / 255.0f, 0.0f};
    }
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

namespace {

// Half to byte as workingToRGBA8 stores it, eight channels at a time on processors with
// F16C: the product of a half and 255 is exact in a float, and rounding it to nearest
// even differs from rounding halves away from zero only at 127.5, which both round to
// 128. NaN becomes 0 (the maximum with 0 answers its second operand for a NaN). With a
// fourth byte given (the screen's 255, format 88's 0), each four bytes are turned to B, G, R
// and that byte; kKeepAlpha keeps R, G, B, A.
constexpr int kKeepAlpha = -1;

// The count is in channels, not pixels, and must be a multiple of 16, since each pass reads 32
// bytes and writes 16. The target attribute lets this one function use AVX2 and F16C whatever the
// rest is built for, so the caller has to ask the processor first.
template <int kFourth>
__attribute__((target("avx2,f16c"))) void halvesToBytesF16C(const uint8_t* in, uint8_t* out, uint32_t count)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f);
    // B, G, R and a zero byte (a shuffle index with its top bit set gives 0), then the fourth.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    // The fourth byte lies in the top bits of each little-endian word: 255 gives 0xFF000000, and 0
    // makes the later OR change nothing.
    const __m128i fourth = _mm_set1_epi32(int32_t(uint32_t(uint8_t(kFourth)) << 24));
    for (uint32_t i = 0; i < count; i += 16) {
        __m256i scaled[2];
        for (int k = 0; k < 2; ++k) {
            // Eight halves are 16 bytes, so with i = 16 the two loads start at bytes 32 and 48.
            const __m256 v = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 2 + k * 16)));
            // The conversion follows the processor's current rounding mode, which is to nearest
            // even unless someone changed it.
            scaled[k] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, zero), one), scale));
        }
        // Packing works within 128-bit lanes: the permute puts the 16 words back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(scaled[0], scaled[1]), 0xd8);
        // The words already lie between 0 and 255, so the saturation of this second pack alters no
        // value.
        __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        if constexpr (kFourth != kKeepAlpha)
            bytes = _mm_or_si128(_mm_shuffle_epi8(bytes, order), fourth);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
}

// Every half value has its byte: 64 KB looked up instead of converted per channel.
const uint8_t* halfByteTable()
{
    // Built by the first caller; the language makes other threads wait until it is complete, and
    // later calls only fetch the pointer.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        // The index is the half's raw bits: 0x3800 (0.5) gives 128 and 0x3C00 (1.0) gives 255,
        // while negative values give 0. The counter is 32 bits wide because a 16-bit one would
        // wrap to 0 and never reach 65536.
        for (uint32_t h = 0; h < t.size(); ++h)
            t[h] = static_cast<uint8_t>(toUnorm(HalfFloat::toFloat(static_cast<uint16_t>(h)), 255.0f));
        return t;
    }();
    return table.data();
}

// Both pitches are in bytes. A pixel takes eight bytes on the way in and four on the way out, so
// one channel index i serves as the output offset and, doubled, as the input offset.
template <int kFourth>
void workingToBytes(const uint8_t* working, uint32_t workingPitch, uint8_t* bytes, uint32_t bytesPitch,
    uint32_t width, uint32_t height)
{
    const uint8_t* lookup = halfByteTable();
    const uint32_t channels = width * 4;
    // Rounded down to whole groups of four pixels: a width of 10 has 40 channels, of which 32 go
    // the fast way and the last two pixels through the table. As a multiple of 16 it also leaves
    // the table loop starting on a pixel boundary.
    const uint32_t fast = Cpu::hasAvx2F16C() ? channels / 16 * 16 : 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Widened before multiplying, so that a large image does not overflow 32 bits.
        const uint8_t* in = working + size_t(workingPitch) * y;
        uint8_t* out = bytes + size_t(bytesPitch) * y;
        if (fast)
            halvesToBytesF16C<kFourth>(in, out, fast);
        for (uint32_t i = fast; i < channels; i += 4) {
            const uint8_t r = lookup[read16(in + size_t(i) * 2)], g = lookup[read16(in + size_t(i) * 2 + 2)],
                          b = lookup[read16(in + size_t(i) * 2 + 4)];
            if constexpr (kFourth != kKeepAlpha) {
                out[i] = b;
                out[i + 1] = g;
                out[i + 2] = r;
                out[i + 3] = uint8_t(kFourth);
            } else {
                out[i] = r;
                out[i + 1] = g;
                out[i + 2] = b;
                out[i + 3] = lookup[read16(in + size_t(i) * 2 + 6)];
            }
        }
    }
}

} // namespace

// No division by alpha takes place: the colours stay premultiplied in the bytes.
void ImageConvert::workingToRGBA8(const uint8_t* working, uint32_t workingPitch, uint8_t* rgba, uint32_t rgbaPitch,
    uint32_t width, uint32_t height)
{
    workingToBytes<kKeepAlpha>(working, workingPitch, rgba, rgbaPitch, width, height);
}

// The working alpha has no effect on the result. As the colours are premultiplied, a translucent
// pixel looks as if laid over black.
void ImageConvert::workingToScreen(const uint8_t* working, uint32_t workingPitch, uint8_t* bgra, uint32_t bgraPitch,
    uint32_t width, uint32_t height)
{
    workingToBytes<255>(working, workingPitch, bgra, bgraPitch, width, height);
}

void ImageConvert::workingToBgrx(const uint8_t* working, uint32_t workingPitch, uint8_t* bgrx, uint32_t bgrxPitch,
    uint32_t width, uint32_t height)
{
    workingToBytes<0>(working, workingPitch, bgrx, bgrxPitch, width, height);
}

void ImageConvert::rgba8ToScreen(const uint8_t* rgba, uint32_t rgbaPitch, uint8_t* bgra, uint32_t bgraPitch,
    uint32_t width, uint32_t height)
{
    // A word at a time (the compiler vectorises it).
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgba + size_t(y) * rgbaPitch;
        uint8_t* d = bgra + size_t(y) * bgraPitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, s + size_t(x) * 4, 4);
            // Swaps the outer colours of a little-endian word: bytes 10 20 30 40 (hex) read as
            // 0x40302010, become 0xFF102030 and are stored as 30 20 10 FF. The source's alpha is
            // dropped.
            v = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
            std::memcpy(d + size_t(x) * 4, &v, 4);
        }
    }
}

// The integer formats limit each value to their range, while kRGBA16F is stored without a clamp
// here. A format without a case leaves the row untouched.
void ImageConvert::writeTexel(uint8_t* row, int32_t format, int32_t x, const Texel& v)
{
    switch (format) {
    case PixelFormat::kRGBA16F:
        for (int c = 0; c < 4; ++c)
            write16(row + size_t(x) * 8 + c * 2, HalfFloat::fromFloat(v[c]));
        break;
    case PixelFormat::kRGBA16:
        for (int c = 0; c < 4; ++c)
            write16(row + size_t(x) * 8 + c * 2, static_cast<uint16_t>(toUnorm(v[c], 65535.0f)));
        break;
    case PixelFormat::kYC48:
        // The cast to unsigned keeps the bit pattern, which fromSnorm turns back into a signed
        // number.
        for (int c = 0; c < 4; ++c)
            write16(row + size_t(x) * 8 + c * 2, static_cast<uint16_t>(toSnorm(v[c])));
        break;
    case PixelFormat::kRGBA8:
    // Here kYUY2 takes four bytes a pixel, whereas readTexel expects the packed form of two. A row
    // written this way cannot be read back under the same format number.
    case PixelFormat::kYUY2:
        for (int c = 0; c < 4; ++c)
            row[size_t(x) * 4 + c] = static_cast<uint8_t>(toUnorm(v[c], 255.0f));
        break;
    case PixelFormat::kBGRA8:
    case PixelFormat::kBGRX8: {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = static_cast<uint8_t>(toUnorm(v[2], 255.0f));
        p[1] = static_cast<uint8_t>(toUnorm(v[1], 255.0f));
        p[2] = static_cast<uint8_t>(toUnorm(v[0], 255.0f));
        p[3] = format == PixelFormat::kBGRX8 ? 0 : static_cast<uint8_t>(toUnorm(v[3], 255.0f));
        break;
    }
    default:
        break;
    }
}

ImageConvert::Texel ImageConvert::yuvToRgb(const YUVformat::Block& block, const Texel& texel)
{
    // The texel's own fourth channel is ignored; the constant in its place makes the matrix's
    // fourth column an added term.
    const Texel input{texel[0] + block.offset[0], texel[1] + block.offset[1], texel[2] + block.offset[2],
        1.0f + block.offset[3]};
    Texel out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i] += block.transform[i * 4 + j] * input[j];
    return out;
}

ImageConvert::Texel ImageConvert::rgbToYuv(const YUVformat::Block& block, const Texel& texel)
{
    // Starts from the offset and adds the matrix product, row by row. The inputs are clamped
    // because working values may lie outside 0 to 1; the result is not, and is left to writeTexel.
    Texel out = block.offset;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i] += block.transform[i * 4 + j] * std::clamp(texel[j], 0.0f, 1.0f);
    return out;
}

std::shared_ptr<ImageBuffer> ImageConvert::toWorking(const ImageBuffer& image, const YUVformat::Block* block)
{
    static const char* const kPlace = "Media::ImageConvert::toWorking";
    const int32_t format = image.format();
    const bool yuv = format == PixelFormat::kYC48 || format == PixelFormat::kYUY2;
    // Tested before the image is allocated, since readTexel would quietly turn an unknown format
    // into black.
    if (!PixelFormat::find(format))
        throw System::Exception::makeFormat(kPlace, "unsupported convert format.", "DXGI format %d -> %d", format,
            PixelFormat::kRGBA16F);
    const YUVformat::Block* yuvBlock = yuv ? &requireBlock(block, format, PixelFormat::kRGBA16F, kPlace) : nullptr;

    auto working = ImageBuffer::makeShared(PixelFormat::kRGBA16F, image.width(), image.height());
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* source = image.row(y);
        uint8_t* target = working->row(y);
        for (int32_t x = 0; x < image.width(); ++x) {
            // After reading, the 8-bit formats with alpha are premultiplied: red 1.0 at alpha 0.5
            // becomes 0.5. The 16-bit RGBA formats match no branch and pass through as they are.
            Texel t = readTexel(source, format, x);
            if (yuvBlock)
                t = yuvToRgb(*yuvBlock, t);
            else if (format == PixelFormat::kRGBA8 || format == PixelFormat::kBGRA8)
                t = {t[0] * t[3], t[1] * t[3], t[2] * t[3], t[3]};
            else if (format == PixelFormat::kBGRX8)
                t[3] = 1.0f;
            writeTexel(target, PixelFormat::kRGBA16F, x, t);
        }
    }
    return working;
}

std::shared_ptr<ImageBuffer> ImageConvert::toWorking(const ImageBuffer& image, const YUVformat::Choice& choice)
{
    // Only the YUV formats need a block, picked from the choice, the image's own coded colour and
    // its height. For the others the choice is ignored.
    const int32_t format = image.format();
    if (format == PixelFormat::kYC48 || format == PixelFormat::kYUY2)
        return toWorking(
            image, &YUVformat::uploadBlock(format, YUVformat::forCoded(choice, image.codedColor()), image.height()));
    return toWorking(image, nullptr);
}

std::shared_ptr<ImageBuffer> ImageConvert::fromWorking(const ImageBuffer& working, int32_t format,
    bool straightAlpha, const YUVformat::Block* block)
{
    static const char* const kPlace = "Media::ImageConvert::fromWorking";
    // The source format matters as much as the target: the loop reads eight bytes a pixel.
    if (working.format() != PixelFormat::kRGBA16F || !PixelFormat::find(format))
        throw System::Exception::makeFormat(kPlace, "unsupported convert format.", "DXGI format %d -> %d",
            working.format(), format);
    const bool yuv = format == PixelFormat::kYC48 || format == PixelFormat::kYUY2;
    const YUVformat::Block* yuvBlock = yuv ? &requireBlock(block, working.format(), format, kPlace) : nullptr;
    const bool rgba8 = format == PixelFormat::kRGBA8 || format == PixelFormat::kBGRA8;

    // YUY2 is drawn into an 8-bit RGBA target first and packed by pairs afterwards.
    const int32_t targetFormat = format == PixelFormat::kYUY2 ? PixelFormat::kRGBA8 : format;
    auto target = ImageBuffer::makeShared(targetFormat, working.width(), working.height());
    for (int32_t y = 0; y < working.height(); ++y) {
        const uint8_t* source = working.row(y);
        uint8_t* row = target->row(y);
        for (int32_t x = 0; x < working.width(); ++x) {
            Texel t = readTexel(source, PixelFormat::kRGBA16F, x);
            if (yuvBlock) {
                t = rgbToYuv(*yuvBlock, t);
            } else if (rgba8 && straightAlpha) {
                // Undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5. An alpha of
                // zero, below zero or NaN fails the comparison and gives transparent black instead
                // of a division.
                const float a = t[3];
                t = a > 0.0f ? Texel{t[0] / a, t[1] / a, t[2] / a, a} : Texel{0.0f, 0.0f, 0.0f, 0.0f};
            } else if (rgba8) {
                // The result stays premultiplied, where no colour may exceed its alpha: 0.8 at
                // alpha 0.5 is stored as 0.5.
                const float a = t[3];
                // max before min, so a negative alpha gives that alpha rather than nonsense.
                t = {std::min(std::max(t[0], 0.0f), a), std::min(std::max(t[1], 0.0f), a),
                    std::min(std::max(t[2], 0.0f), a), a};
            } else if (format == PixelFormat::kBGRX8) {
                t[3] = 1.0f;
            }
            writeTexel(row, targetFormat, x, t);
        }
    }
    // The RGBA8 target is only a stage here, holding the block's output at four bytes a pixel; the
    // caller gets the packed image instead.
    if (format == PixelFormat::kYUY2)
        return ImageBuffer::packYUY2(target->data(), target->pitch(), target->width(), target->height());
    return target;
}

} // namespace Media
