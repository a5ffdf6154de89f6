// Pictures between CPU images and GPU buffers: resource buffers made from images of every
// format, render buffers read back as images of every format, checked against the CPU
// conversions.
#include "PixelTestSupport.h"

#include "media/ImageConvert.h"
#include "media/RenderBuffer.h"

using Media::ImageBuffer;
using Media::ImageConvert;
using Media::PixelFormat;

namespace {

// Gives the message of a runtime_error, or "no error" when f returns, so a search for the expected
// text fails in that case too. Other exception types pass through to the test.
std::string errorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

class GpuImageTransferTest : public GpuPixelTest {
protected:
    static void SetUpTestSuite()
    {
        GpuPixelTest::SetUpTestSuite();
        loadShippedYuvTables();
    }
    void SetUp() override
    {
        GpuPixelTest::SetUp();
        copy = imageShader(2);
    }
    void TearDown() override
    {
        // The tests leave their last case's output settings on the service; clearing them keeps
        // that colour space and range from reaching the next test.
        service().OutputYUVColorSpace.clear();
        service().OutputYUVColorRange = 0;
        GpuPixelTest::TearDown();
    }

    // A frame in the working format with that many samples holding the picture.
    std::unique_ptr<Media::RenderBuffer> frameOf(Media::ResourceBuffer& picture, uint32_t samples,
        int32_t format = PixelFormat::kRGBA16F)
    {
        auto frame = std::make_unique<Media::RenderBuffer>(format, Media::Direct3DService::SampleDesc{samples, 0});
        frame->createTexture2D(picture.getWidth(), picture.getHeight());
        copy->drawToRenderBuffer(*frame, picture);
        return frame;
    }

    // The YUV constants for the CPU reference, or null for formats that are not YUV. They follow
    // the service's output settings at the moment of the call, so a test sets those first.
    static const Media::YUVformat::Block* readBackBlock(int32_t format, int32_t height)
    {
        if (format != PixelFormat::kYC48 && format != PixelFormat::kYUY2)
            return nullptr;
        return &Media::YUVformat::readBackBlock(format, service().OutputYUVColorSpace,
            service().OutputYUVColorRange, height);
    }

    std::unique_ptr<Media::PixelShader> copy;
};

TEST_F(GpuImageTransferTest, ImagesBecomeWorkingBuffersAsTheCpuConversion)
{
    struct Case {
        int32_t format;
        Media::YUVformat::Choice choice;
    };
    // Only the YUV formats, 13 (YC48) and 107 (YUY2), name a choice of matrix index and range; the
    // others take the default.
    const Case cases[] = {{10, {}}, {11, {}}, {13, {0, 0}}, {13, {3, 0}}, {28, {}}, {87, {}}, {88, {}},
        {107, {0, 0}}, {107, {2, 1}}};
    for (const Case& c : cases) {
        const std::string what = "format " + std::to_string(c.format) + " choice " + std::to_string(c.choice.index)
            + "/" + std::to_string(c.choice.fullRange);
        // The odd width makes the last YUY2 pair half used. The last argument differs for each
        // case, for example 107 * 7 + 2 = 751 for the final one.
        auto image = patternImage(c.format, 9, 5, uint32_t(c.format * 7 + c.choice.index));
        Media::ResourceBuffer buffer(*image, c.choice);
        EXPECT_EQ(buffer.getFormat(), PixelFormat::kRGBA16F) << what;
        ASSERT_EQ(buffer.getWidth(), 9u) << what;
        ASSERT_EQ(buffer.getHeight(), 5u) << what;
        auto expected = FloatImage::fromWorking(*ImageConvert::toWorking(*image, c.choice));
        // 8-bit inputs sampled and multiplied on the GPU may differ in the last bit.
        expectNear(readBack(buffer), expected, what, 1.0f / 512);
        if (c.format == PixelFormat::kRGBA16F) {
            // The working format is uploaded as it is, bit for bit.
            std::vector<uint8_t> bits(9 * 8 * 5);
            // Rows arrive packed at 9 * 8 = 72 bytes, while row() steps by the image's own pitch,
            // so they are compared one at a time.
            buffer.readBack(bits.data(), 9 * 8);
            for (int32_t y = 0; y < 5; ++y)
                EXPECT_EQ(std::memcmp(bits.data() + y * 72, image->row(y), 72), 0) << "row " << y;
        }
    }
    // An image that was given a format but no size is accepted and leaves the buffer without a
    // texture.
    Media::ResourceBuffer empty(ImageBuffer(PixelFormat::kRGBA8), {});
    EXPECT_FALSE(empty.hasTexture());
}

TEST_F(GpuImageTransferTest, FramesReadBackAsTheCpuConversionSingleOrMultisampled)
{
    const FloatImage picture = ShaderPixelReference::makePattern(9, 5, 3, true);
    // The same picture takes two paths: this copy is converted on the CPU as the reference, and
    // the uploaded one is drawn and read back on the GPU.
    auto working = picture.toWorking();
    auto buffer = upload(picture);
    // Both sample counts are held to the same expected image, so resolving four samples must not
    // change the picture.
    for (uint32_t samples : {1u, 4u}) {
        auto frame = frameOf(*buffer, samples);
        for (const ReadBackCase& c : kReadBackCases) {
            const std::string what = std::to_string(samples) + " samples, format " + std::to_string(c.format)
                + (c.straight ? " straight" : "") + (c.fullRange ? " full range" : "");
            // Set before both conversions: readBackBlock() takes the reference's constants from
            // these same fields, and a later assignment would leave it with the previous case's.
            service().OutputYUVColorSpace = c.space;
            service().OutputYUVColorRange = c.fullRange;
            auto image = frame->getImageBuffer(c.format, c.straight);
            auto expected = ImageConvert::fromWorking(*working, c.format, c.straight, readBackBlock(c.format, 5));
            expectBytesNear(*image, *expected, what);
        }
    }
    // The picture has translucent texels, so the two alpha forms must differ.
    auto frame = frameOf(*buffer, 1);
    auto straight = frame->getImageBuffer(PixelFormat::kRGBA8, true);
    auto premultiplied = frame->getImageBuffer(PixelFormat::kRGBA8, false);
    EXPECT_NE(std::memcmp(straight->data(), premultiplied->data(), straight->byteSize()), 0);
}

TEST_F(GpuImageTransferTest, ImagesRoundTripThroughBufferAndFrame)
{
    struct Case {
        int32_t format;
        bool straight;
        Media::YUVformat::Choice choice;
        const char16_t* space;
        int32_t fullRange;
        // Steps the two conversions may add up to beyond one read-back's: 16-bit words pass
        // through half floats, whose last bit the GPU may round the other way (32 near 1.0).
        int32_t slack;
    };
    // The YUV cases match their two ends: index 1 goes with BT.601, 2 with BT.709 and 3 with
    // BT.2020, and the range flag is equal on both sides. A new case has to set both.
    const Case cases[] = {{10, false, {}, u"", 0, 0}, {11, false, {}, u"", 0, 32}, {13, false, {2, 0}, u"BT.709", 0, 0},
        {28, true, {}, u"", 0, 0}, {28, false, {}, u"", 0, 0}, {87, true, {}, u"", 0, 0}, {87, false, {}, u"", 0, 0},
        {88, false, {}, u"", 0, 0}, {107, false, {1, 0}, u"BT.601", 0, 0}, {107, false, {3, 1}, u"BT.2020", 1, 0}};
    for (const Case& c : cases) {
        const std::string what = "format " + std::to_string(c.format) + (c.straight ? " straight" : "")
            + (c.fullRange ? " full range" : "");
        auto image = patternImage(c.format, 10, 4, uint32_t(c.format + c.fullRange));
        // Byte 3 of each pixel is its alpha; setting the top bit turns 0x12 into 0x92, so none is
        // below 128. The step of four bytes fits the straight cases here, formats 28 and 87, but
        // not the wider formats.
        if (c.straight)
            // Straightening divides by alpha: keep it high enough for 8-bit colours to survive.
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 10; ++x)
                    image->row(y)[x * 4 + 3] |= 0x80;
        Media::ResourceBuffer buffer(*image, c.choice);
        auto frame = frameOf(buffer, 1);
        service().OutputYUVColorSpace = c.space;
        service().OutputYUVColorRange = c.fullRange;
        auto back = frame->getImageBuffer(c.format, c.straight);
        // The reference is the CPU's own round trip, not the source image, so losses that belong
        // to the formats, such as halved chroma, do not count as errors.
        auto expected = ImageConvert::fromWorking(*ImageConvert::toWorking(*image, c.choice), c.format, c.straight,
            readBackBlock(c.format, 4));
        expectBytesNear(*back, *expected, what, c.slack);
    }
}

TEST_F(GpuImageTransferTest, ReadBackImageKeepsTheFrameFormat)
{
    // The gradients run from 0 to exactly 1 (x = 6 gives 6 / 6), and alpha stays 1, so
    // premultiplying changes nothing.
    const FloatImage picture = ShaderPixelReference::generate(7, 3, [](int32_t x, int32_t y) {
        return Texel{float(x) / 6.0f, float(y) / 2.0f, 0.25f, 1.0f};
    });
    auto working = picture.toWorking();
    auto buffer = upload(picture);

    auto floats = frameOf(*buffer, 1)->readBackImage();
    ASSERT_EQ(floats->format(), PixelFormat::kRGBA16F);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(floats->row(y), working->row(y), 7 * 8), 0) << "row " << y;

    for (int32_t format : {PixelFormat::kRGBA8, PixelFormat::kBGRA8}) {
        auto frame = frameOf(*buffer, 1, format);
        auto image = frame->readBackImage();
        expectBytesNear(*image, *ImageConvert::fromWorking(*working, format, false, nullptr),
            "read-back of format " + std::to_string(format));
        // copyToRGBA gives the same rows, packed.
        std::vector<uint8_t> packed(7 * 4 * 3);
        // Row y starts at y * 28, with no padding. The bytes are compared with the frame's own
        // channel order, so a kBGRA8 frame is expected to come out as B, G, R, A; red and blue
        // differ in the picture, and a swap would show.
        frame->copyToRGBA(packed.data());
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(packed.data() + y * 28, image->row(y), 28), 0) << format << " row " << y;
    }
    for (int32_t format : {PixelFormat::kRGBA16F, PixelFormat::kYC48}) {
        Media::RenderBuffer other(format, {1, 0});
        other.createTexture2D(7, 3);
        // Sized for four-byte pixels: 84 bytes, half of what these eight-byte formats would fill,
        // so the refusal has to come before any copying.
        uint8_t destination[7 * 4 * 3];
        EXPECT_NE(errorText([&] { other.copyToRGBA(destination); }).find("invalid pixel format."), std::string::npos)
            << format;
    }
}

TEST_F(GpuImageTransferTest, YuvFramesArePackedByPairs)
{
    // An 8-bit frame holding (Y, U, V) = (10x, 100 + x, 200 + x) at column x; odd width.
    const FloatImage picture = ShaderPixelReference::generate(5, 2, [](int32_t x, int32_t) {
        // Dividing by 255 lets the 8-bit frame store the whole numbers themselves: column 3 holds
        // (30, 103, 203).
        return Texel{float(10 * x) / 255.0f, float(100 + x) / 255.0f, float(200 + x) / 255.0f, 1.0f};
    });
    auto buffer = upload(picture);
    auto image = frameOf(*buffer, 1, PixelFormat::kRGBA8)->readBackImageYUY2();
    ASSERT_EQ(image->format(), PixelFormat::kYUY2);
    ASSERT_EQ(image->width(), 5);
    // Each pair is Y, U, Y, V with the chroma of its left column, so 101 and 103 do not appear.
    // Column 4 has no partner and its Y of 40 is repeated, giving 40, 104, 40, 204.
    const uint8_t expected[] = {0, 100, 10, 200, 20, 102, 30, 202, 40, 104, 40, 204};
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(image->row(y), expected, sizeof expected), 0) << "row " << y;

    // The same picture in a half-float frame is refused: packing takes an 8-bit frame.
    auto floats = frameOf(*buffer, 1);
    EXPECT_NE(errorText([&] { floats->readBackImageYUY2(); }).find("invalid pixel format."), std::string::npos);
}
