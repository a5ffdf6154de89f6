// Upload of every pixel format into the working format and read-back out of it, on the
// GPU, against the CPU conversions; YUV in both ranges through the shipped colour tables.
#include "PixelTestSupport.h"

#include <cstdlib>

#include "media/HalfFloat.h"
#include "media/ImageConvert.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"
#include "media/YUVformat.h"

using Media::ImageBuffer;
using Media::ImageConvert;
using Media::PixelFormat;

// The colour tables are loaded once for the whole suite, ahead of the tests that convert YUV.
class ShaderUploadPixelTest : public GpuPixelTest {
protected:
    // This static function hides the base fixture's, and the framework calls only this one. The
    // base version is therefore called by hand, before the tables are loaded.
    static void SetUpTestSuite()
    {
        GpuPixelTest::SetUpTestSuite();
        loadShippedYuvTables();
    }
};

TEST_F(ShaderUploadPixelTest, EveryFormatUploadsAsTheCpuConversion)
{
    Media::ResourceConvert convert;
    struct Case {
        int32_t format;
        Media::YUVformat::Choice choice;
    };
    // Formats 13 and 107 come twice with different choices, so the choice itself is tested and not
    // just the format.
    const Case cases[] = {{10, {}}, {11, {}}, {13, {0, 0}}, {28, {}}, {87, {}}, {88, {}}, {107, {0, 0}}, {107, {2, 1}},
        {13, {3, 0}}};
    for (const Case& c : cases) {
        // The odd width of 9 leaves the last pixel without a partner in a format that stores
        // pixels in pairs.
        auto image = patternImage(c.format, 9, 5, uint32_t(c.format));
        auto buffer = convert.convert(*image, c.choice);
        ASSERT_EQ(buffer->getWidth(), 9u);
        // The CPU side must get the same choice as the GPU side, or the two would decode with
        // different settings.
        auto expected = FloatImage::fromWorking(*ImageConvert::toWorking(*image, c.choice));
        // 8-bit inputs sampled and multiplied on the GPU may differ in the last bit.
        expectNear(readBack(*buffer), expected, "upload of format " + std::to_string(c.format), 1.0f / 512);
    }
}

TEST_F(ShaderUploadPixelTest, EveryFormatReadsBackAsTheCpuConversion)
{
    Media::ResourceConvert convert;
    // Values beyond 0..1 are included, so the comparison also covers how each format limits them.
    const FloatImage picture = ShaderPixelReference::makePattern(9, 5, 3, true);
    // Both sides start from the same picture. makePattern has already rounded it to half floats,
    // so this conversion does not add a difference.
    auto working = picture.toWorking();
    auto buffer = upload(picture);
    for (const ReadBackCase& c : kReadBackCases) {
        const std::string what = "read-back to " + std::to_string(c.format) + (c.straight ? " straight" : "")
            + (c.fullRange ? " full range" : "");
        auto image = convert.readBack(*buffer, c.format, c.straight, c.space, c.fullRange);
        // Stays null for formats other than the two YUV ones, which need a matrix for the CPU
        // conversion.
        const Media::YUVformat::Block* block = nullptr;
        if (c.format == PixelFormat::kYC48 || c.format == PixelFormat::kYUY2)
            block = &Media::YUVformat::readBackBlock(c.format, c.space, c.fullRange, 5);
        auto expected = ImageConvert::fromWorking(*working, c.format, c.straight, block);
        expectBytesNear(*image, *expected, what);
    }
}

TEST_F(ShaderUploadPixelTest, YuvRoundTripKeepsThePicture)
{
    // Opaque colours survive RGB -> YUV -> RGB in both ranges within the 8-bit quantisation.
    Media::ResourceConvert convert;
    // Red rises in steps of 1/7 across and green in steps of 1/3 down, while blue and alpha stay
    // constant.
    const FloatImage picture = ShaderPixelReference::generate(8, 4, [](int32_t x, int32_t y) {
        return Texel{float(x) / 7.0f, float(y) / 3.0f, 0.5f, 1.0f};
    });
    auto buffer = upload(picture);
    for (int32_t range : {0, 1}) {
        auto yuy2 = convert.readBack(*buffer, PixelFormat::kYUY2, false, u"BT.709", range);
        // The range must match the one used for the read-back, because limited and full range
        // place black and white at different codes.
        auto back = convert.convert(*yuy2, {2, range});
        // Chroma is shared by each pair of pixels: compare the first of each pair only.
        const FloatImage result = readBack(*back);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; x += 2)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(result.at(x, y)[c], picture.at(x, y)[c], 0.03f) << x << "," << y << " range " << range;
    }
}

TEST_F(ShaderUploadPixelTest, UnsupportedPairsAreRefused)
{
    Media::ResourceConvert convert;
    Media::ResourceBuffer depth(4, 4, Platform::GpuFormat::kR32F);
    // A try block instead of EXPECT_THROW, because the message is checked too. The failure line is
    // reached only when nothing was thrown, and an exception of another type escapes the handler
    // and fails the test.
    try {
        convert.readBack(depth, PixelFormat::kBGRA8, false);
        ADD_FAILURE() << "read-back of a depth buffer";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("unsupported convert format."), std::string::npos);
        // The source format comes first and the requested one second.
        EXPECT_NE(std::string(error.what()).find("DXGI format 41 -> 87"), std::string::npos) << error.what();
    }
    auto buffer = upload(ShaderPixelReference::makePattern(4, 4, 1));
    // The reverse case: a source that can be read back, with a target format that cannot be
    // produced.
    EXPECT_THROW(convert.readBack(*buffer, Platform::GpuFormat::kR32F, false), std::runtime_error);
}

TEST_F(ShaderUploadPixelTest, RenderBufferReadsBackLikeAResourceBuffer)
{
    Media::ResourceConvert convert;
    auto buffer = upload(ShaderPixelReference::makePattern(6, 3, 9));
    Media::RenderBuffer frame(PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(6, 3);
    // Shader 2 copies texels unchanged, so the frame holds what the buffer holds, and the bytes
    // can be compared exactly below.
    imageShader(2)->drawToRenderBuffer(frame, *buffer);
    for (int32_t format : {PixelFormat::kBGRA8, PixelFormat::kYUY2}) {
        auto fromFrame = convert.readBack(frame, format, true);
        auto fromBuffer = convert.readBack(*buffer, format, true);
        // Only the bytes that six pixels need are compared; a row may be longer, and its padding
        // has no defined content.
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(fromFrame->row(y), fromBuffer->row(y), size_t(PixelFormat::find(format)->minimumPitch(6))),
                0) << format << " row " << y;
    }
}
