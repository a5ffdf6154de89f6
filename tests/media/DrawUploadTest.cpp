/*
 * Checks that drawings made on the CPU arrive unchanged in GPU images. Text is drawn once into a
 * GPU buffer and once onto a canvas, and the two are compared pixel by pixel; an SVG file and a
 * mask are uploaded and sampled at chosen points. Formats and sizes that do not fit must throw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/CanvasUpload.h"
#include "media/DrawTestSupport.h"
#include "media/GpuTestSupport.h"
#include "media/SvgDocument.h"
#include "media/TextDraw.h"

namespace {

class DrawUploadTest : public GpuTest::Fixture {};

TEST_F(DrawUploadTest, TaggedTextDrawnIntoAGpuImageMatchesTheCanvas)
{
    Media::TextDraw::Parameters p;
    p.text = u"<#ff8000>縦A<#>\n<s*1.5,,B>字g";
    p.font = u"Noto Sans CJK JP";
    p.size = 32.0f;
    p.edgeRatio = 0.1f;
    Media::TextDraw text(p);
    text.drawLines(nullptr);
    // Rounded up so that a fractional extent keeps its last partly covered column or row: 40.2
    // needs 41 pixels.
    uint32_t w = static_cast<uint32_t>(std::ceil(text.marginLeft + text.width + text.marginRight));
    uint32_t h = static_cast<uint32_t>(std::ceil(text.marginTop + text.height + text.marginBottom));
    Media::ResourceBuffer gpu(w, h);
    const float clear[4] = {0, 0, 0, 0};
    gpu.clear(clear);
    text.draw(gpu);

    Media::TextDraw reference(p);
    reference.drawLines(nullptr);
    Platform::Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    reference.draw(canvas);

    auto pixels = readPixels(gpu);
    double coverage = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            auto c = canvas.pixel(static_cast<int>(x), static_cast<int>(y));
            ASSERT_TRUE(near(pixels[size_t(y) * w + x], {c.r, c.g, c.b, c.a})) << x << "," << y;
            coverage += c.a;
        }
    // Two empty images would match as well, so the text must also have left a fair amount of
    // alpha.
    EXPECT_GT(coverage, 500.0);
}

TEST_F(DrawUploadTest, FormatsThatCannotBeDrawnAreRefused)
{
    EXPECT_EQ(Media::CanvasUpload::canvasFormatFor(10), Platform::CanvasFormat::Rgba16F);
    EXPECT_EQ(Media::CanvasUpload::canvasFormatFor(87), Platform::CanvasFormat::Bgra8);
    EXPECT_THROW(Media::CanvasUpload::canvasFormatFor(107), std::runtime_error);
    // The canvas is one pixel narrower than the buffer, and upload demands equal sizes.
    Platform::Canvas small(4, 4);
    Media::ResourceBuffer other(5, 4);
    EXPECT_THROW(Media::CanvasUpload::upload(small, other), std::runtime_error);
}

TEST_F(DrawUploadTest, SvgAndMaskImagesReachTheGpu)
{
    std::string path = DrawTest::Environment::folder + "/upload.svg";
    FilesTest::writeBytes(path, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 1"><rect width="1" height="1"/></svg>)");
    auto image = Media::SvgDocument::createImage(FilesTest::wide(path), 20, 10, {0, 0, 1, 1});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFormat(), 10);
    auto pixels = readPixels(*image);
    // The 2 x 1 view box is scaled by ten, so the unit square fills columns 0 to 9: column 5 is
    // covered and column 15 is clear. The file sets no fill, so the blue comes from the colour
    // argument.
    EXPECT_TRUE(near(pixels[5 * 20 + 5], {0, 0, 1, 1}));
    EXPECT_TRUE(near(pixels[5 * 20 + 15], {0, 0, 0, 0}));

    Platform::Canvas mask(8, 2, Platform::CanvasFormat::Bgra8);
    mask.clear({0, 0, 0, 0.5f});
    auto buffer = Media::CanvasUpload::createBuffer(mask, service().MaskFormat);
    ASSERT_TRUE(buffer);
    // One byte per pixel: 8 x 2 pixels with a row pitch of 8. An alpha of 0.5 is 127.5 in bytes,
    // hence the tolerance of one around 128.
    std::vector<uint8_t> alpha(16);
    buffer->readBack(alpha.data(), 8);
    EXPECT_NEAR(alpha[3], 128, 1);
}

} // namespace
