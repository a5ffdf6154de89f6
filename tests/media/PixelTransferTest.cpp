// Straight 8-bit pictures into and out of the working format on the CPU must give exactly
// what the GPU's premultiply and straighten passes give, bit for bit: every 8-bit colour at
// every alpha, in both channel orders, and awkward half floats on the way out.
#include "PixelTestSupport.h"

#include <functional>
#include <random>

#include "media/ImageConvert.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"

using Media::PixelFormat;

namespace {

constexpr uint16_t kHalfOne = 0x3c00;

// 255 x 257 pixels: every colour value at every alpha (the odd width also runs the
// one-pixel tails of the row loops).
std::vector<uint8_t> everyColourAtEveryAlpha()
{
    std::vector<uint8_t> bytes;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const uint8_t px[4] = {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5a), uint8_t(a)};
            bytes.insert(bytes.end(), px, px + 4);
        }
    bytes.resize(size_t(255) * 257 * 4, 77);
    return bytes;
}

} // namespace

class PixelTransferTest : public GpuPixelTest {
protected:
    // The premultiply pass over the 8-bit rows, as the GPU draws it.
    std::vector<uint16_t> premultiplyOnGpu(const std::vector<uint8_t>& bytes, int32_t format, uint32_t w, uint32_t h)
    {
        Media::ResourceBuffer upload(0, 0);
        upload.assignPixels(format, w, h, bytes.data(), w * 4);
        auto target = Media::ResourceBuffer::createForFullDraw(w, h);
        imageShader(12)->drawFromResourceWithConstants(*target, upload, nullptr, nullptr);
        std::vector<uint16_t> halves(size_t(w) * h * 4);
        target->readBack(halves.data(), w * 8);
        return halves;
    }

    // The straighten pass over the half-float rows into an 8-bit target of the format.
    std::vector<uint8_t> straightenOnGpu(Media::ResourceBuffer& source, int32_t format)
    {
        Media::RenderBuffer straight(format, {1, 0});
        straight.createTexture2D(source.getWidth(), source.getHeight());
        imageShader(13)->drawFromView(straight, source.getTexture(), nullptr);
        std::vector<uint8_t> bytes(size_t(source.getWidth()) * source.getHeight() * 4);
        straight.readBackInto(bytes.data(), source.getWidth() * 4);
        return bytes;
    }

    // The round trip of every colour at every alpha, then random bit patterns (NaN, infinity,
    // negatives and subnormals among them) with alphas of every kind, then chosen awkward
    // texels: 255 x 461 texels of the working format.
    void fillWithAwkwardHalves(Media::ResourceBuffer& source)
    {
        std::vector<uint16_t> halves = premultiplyOnGpu(everyColourAtEveryAlpha(), PixelFormat::kRGBA8, 255, 257);
        std::mt19937 random(5);
        for (int i = 0; i < 255 * 200 * 4; ++i)
            halves.push_back(uint16_t(random()));
        for (size_t i = size_t(255) * 257 * 4; i < halves.size(); i += 4)
            if (random() % 2)
                halves[i + 3] = Media::HalfFloat::fromFloat(float(random() % 1000) / 999.0f);
        const uint16_t kInf = 0x7c00, kNaN = 0x7e00, kOne = 0x3c00, kNegative = 0xb800, kTiny = 0x0001;
        const uint16_t awkward[][4] = {{kInf, kOne, 0x3800, 0x3800}, {kNaN, 0x3400, kNegative, 0x3800},
            {kOne, kOne, kOne, kInf}, {kOne, kOne, kOne, kNaN}, {kTiny, 0x0002, kTiny, kTiny},
            {0x3800, 0x3800, 0x3800, kNegative}, {0x3800, 0x3800, 0x3800, 0}, {kInf, kInf, kNaN, kInf}};
        for (const auto& texel : awkward)
            halves.insert(halves.end(), texel, texel + 4);
        // Two rows of mostly opaque texels of every kind of colour (NaN, infinity, negatives,
        // above 1), every seventh translucent, so runs of four opaque ones and mixed runs both occur.
        for (int i = 0; i < 255 * 2; ++i) {
            const uint16_t alpha = i % 7 == 3 ? uint16_t(0x3400 + random() % 0x800) : kOne;
            const uint16_t texel[4] = {uint16_t(random()), uint16_t(random()), uint16_t(random()), alpha};
            halves.insert(halves.end(), texel, texel + 4);
        }
        halves.resize(size_t(255) * 461 * 4, kOne);
        source.assignPixels(PixelFormat::kRGBA16F, 255, 461, halves.data(), 255 * 8);
    }

    static void expectSame(const uint8_t* got, const uint8_t* want, size_t bytes, size_t elementBytes,
        const std::string& what)
    {
        int failures = 0;
        for (size_t i = 0; i < bytes; i += elementBytes)
            if (std::memcmp(got + i, want + i, elementBytes) != 0 && ++failures <= 5)
                ADD_FAILURE() << what << ": element " << i / elementBytes << " differs";
        EXPECT_EQ(failures, 0) << what;
    }
};

TEST_F(PixelTransferTest, UploadsPremultiplyExactlyAsTheGpuPass)
{
    const std::vector<uint8_t> bytes = everyColourAtEveryAlpha();
    for (int32_t format : {PixelFormat::kRGBA8, PixelFormat::kBGRA8}) {
        const auto want = premultiplyOnGpu(bytes, format, 255, 257);
        // Through a pitch longer than a row, as images hand them over.
        std::vector<uint8_t> padded;
        for (size_t y = 0; y < 257; ++y) {
            padded.insert(padded.end(), bytes.begin() + y * 1020, bytes.begin() + (y + 1) * 1020);
            padded.insert(padded.end(), 12, 0xee);
        }
        auto buffer = Media::ResourceConvert::shared().convertPixels(format, 255, 257, padded.data(), 1032, {});
        std::vector<uint16_t> got(want.size());
        buffer->readBack(got.data(), 255 * 8);
        expectSame(reinterpret_cast<const uint8_t*>(got.data()), reinterpret_cast<const uint8_t*>(want.data()),
            want.size() * 2, 2, "upload of format " + std::to_string(format));
    }
}

TEST_F(PixelTransferTest, ReadBacksStraightenExactlyAsTheGpuPass)
{
    Media::ResourceBuffer source(0, 0);
    fillWithAwkwardHalves(source);
    for (int32_t format : {PixelFormat::kRGBA8, PixelFormat::kBGRA8}) {
        const auto want = straightenOnGpu(source, format);
        std::vector<uint8_t> got(want.size());
        Media::ResourceConvert::shared().readBackInto(source, format, true, got.data(), 255 * 4);
        expectSame(got.data(), want.data(), want.size(), 1, "read-back to format " + std::to_string(format));
    }
}

// Format 88 (what the AVI writer's 24-bit frames come from): the opaque pass drawn into BGRA
// with its fourth byte cleared, which the read-back now computes on the CPU.
TEST_F(PixelTransferTest, OpaqueReadBacksAreTheGpuPassBitForBit)
{
    Media::ResourceBuffer source(0, 0);
    fillWithAwkwardHalves(source);
    const uint32_t w = source.getWidth(), h = source.getHeight();
    Media::RenderBuffer drawn(PixelFormat::kBGRA8, {1, 0});
    drawn.createTexture2D(w, h);
    imageShader(14)->drawFromView(drawn, source.getTexture(), nullptr);
    std::vector<uint8_t> want(size_t(w) * h * 4);
    drawn.readBackInto(want.data(), w * 4);
    for (size_t i = 3; i < want.size(); i += 4)
        want[i] = 0;
    const auto image = Media::ResourceConvert::shared().readBack(source, PixelFormat::kBGRX8, false);
    ASSERT_EQ(image->format(), PixelFormat::kBGRX8);
    std::vector<uint8_t> got;
    for (uint32_t y = 0; y < h; ++y)
        got.insert(got.end(), image->row(int32_t(y)), image->row(int32_t(y)) + size_t(w) * 4);
    expectSame(got.data(), want.data(), want.size(), 4, "read-back to format 88");
}

// A frame large enough to be shared among the helper threads, read into pictures whose rows
// are longer than the frame's: every row lands at its own place, converted as the CPU
// conversions do it in one call.
TEST_F(PixelTransferTest, LargeFramesReadBackAsTheOneCallConversions)
{
    constexpr uint32_t w = 613, h = 479, pitch = 620 * 4;
    std::mt19937 random(9);
    std::vector<uint16_t> halves(size_t(w) * h * 4);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = i % 4 == 3 && i % 3 ? kHalfOne : uint16_t(random() % 0x3c01); // 0 to 1, a third translucent
    const auto* working = reinterpret_cast<const uint8_t*>(halves.data());
    Media::ResourceBuffer source(0, 0);
    source.assignPixels(PixelFormat::kRGBA16F, w, h, halves.data(), w * 8);
    auto& context = service().context();
    using Media::PixelTransfer::Order;
    const struct {
        const char* what;
        std::function<void(uint8_t*)> reference, read;
    } cases[] = {
        {"screen", [&](uint8_t* out) { Media::ImageConvert::workingToScreen(working, w * 8, out, pitch, w, h); },
            [&](uint8_t* out) { Media::PixelTransfer::readScreen(context, *source.getTexture(), out, pitch); }},
        {"straight RGBA",
            [&](uint8_t* out) { Media::PixelTransfer::straightenRows(working, w * 8, out, pitch, Order::kRGBA, w, h); },
            [&](uint8_t* out) {
                Media::PixelTransfer::readStraight(context, *source.getTexture(), Order::kRGBA, out, pitch);
            }},
        {"straight BGRA",
            [&](uint8_t* out) { Media::PixelTransfer::straightenRows(working, w * 8, out, pitch, Order::kBGRA, w, h); },
            [&](uint8_t* out) {
                Media::PixelTransfer::readStraight(context, *source.getTexture(), Order::kBGRA, out, pitch);
            }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> want(size_t(pitch) * h, 0xee), got(want.size(), 0xee);
        c.reference(want.data());
        c.read(got.data());
        expectSame(got.data(), want.data(), want.size(), 4, c.what);
    }
}

TEST_F(PixelTransferTest, YuyvFramesConvertExactlyAsTheGpuPass)
{
    // Every Cb with every Cr (one pair each), lumas spread over both pixels of the pairs; an odd
    // width, so the last pixel stands alone, and a pitch longer than the pairs.
    loadShippedYuvTables();
    constexpr uint32_t w = 511, h = 256, pitch = 260 * 4;
    std::vector<uint8_t> rows(size_t(pitch) * h, 0xee);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t p = 0; p < 256; ++p) {
            uint8_t* pair = &rows[size_t(pitch) * y + p * 4];
            pair[0] = uint8_t(p * 7 + y * 3);
            pair[1] = uint8_t(p);
            pair[2] = uint8_t(p * 11 + y * 5 + 128);
            pair[3] = uint8_t(y);
        }
    auto image = Media::ImageBuffer::makeShared(PixelFormat::kYUY2, int32_t(w), int32_t(h));
    Media::PixelShader yuy2;
    yuy2.loadEmbedded(Shader::ShaderSetNames::kImageYuy2ToRgb);
    const auto& table = Media::YUVformat::yuvToRgb();
    for (int32_t entry = 1; entry <= int32_t(table.entries.size()); ++entry)
        for (int32_t fullRange : {0, 1}) {
            const Media::YUVformat::Choice choice{entry, fullRange};
            Media::ResourceBuffer upload(0, 0);
            upload.assignPixels(PixelFormat::kYUY2, w, h, rows.data(), pitch);
            auto target = Media::ResourceBuffer::createForFullDraw(w, h);
            Media::ConstantBufferCommon constants(sizeof(Media::YUVformat::Block));
            constants.update(&Media::YUVformat::uploadBlock(PixelFormat::kYUY2, choice, int32_t(h)));
            yuy2.drawFromResourceWithConstants(*target, upload, &constants, nullptr);
            std::vector<uint16_t> want(size_t(w) * h * 4), got(want.size());
            target->readBack(want.data(), w * 8);

            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(image->row(int32_t(y)), &rows[size_t(pitch) * y], 256 * 4);
            auto buffer = Media::ResourceConvert::shared().convert(*image, choice);
            buffer->readBack(got.data(), w * 8);
            expectSame(reinterpret_cast<const uint8_t*>(got.data()), reinterpret_cast<const uint8_t*>(want.data()),
                want.size() * 2, 2, "YUY2 entry " + std::to_string(entry) + " range " + std::to_string(fullRange));
        }
}
