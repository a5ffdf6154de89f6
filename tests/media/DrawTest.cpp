#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "GpuTestSupport.h"
#include "media/ConstantBufferCommon.h"
#include "media/FrameImage.h"
#include "media/HalfFloat.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ScreenQuad.h"
#include "media/VertexBufferCommon.h"
#include "platform/draw/Canvas.h"

namespace {

using GpuTest::Pixel;

class DrawTest : public GpuTest::Fixture {};

// Three 28-byte vertices (position, uv, alpha, reserved) covering the whole target.
const float kTriangle[3][7] = {{-1, -1, 0, 0, 1, 1, 0}, {3, -1, 0, 2, 1, 1, 0}, {-1, 3, 0, 0, -1, 1, 0}};

TEST_F(DrawTest, VerticesAndVertexBuffersDrawThroughTheBoundShaders)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    auto input = makeBuffer(6, 4, [](uint32_t x, uint32_t y) { return Pixel{x / 8.0f, y / 8.0f, 1, 1}; });
    auto& s = service();
    for (bool asBuffer : {false, true}) {
        SCOPED_TRACE(asBuffer);
        auto target = std::make_unique<Media::ResourceBuffer>(6, 4);
        auto lock = s.context().lock();
        s.setRenderTarget(*target);
        s.context().setTexture(0, input->getTexture());
        s.bindBlendState(nullptr, nullptr);
        s.bindVertexShader(&Media::ScreenQuad::shared().vertexShader(true));
        s.bindPixelShader(&copy);
        if (asBuffer) {
            Media::VertexBufferCommon buffer(3, 28, Platform::GpuTopology::TriangleList);
            buffer.create(kTriangle, 3, 28);
            s.drawVertexBuffer(buffer);
        } else
            s.drawVertices(kTriangle);
        s.context().setTexture(0, nullptr);
        s.unbindRenderTarget();
        const auto pixels = readPixels(*target);
        for (uint32_t i = 0; i < 24; ++i)
            EXPECT_TRUE(near(pixels[i], {(i % 6) / 8.0f, (i / 6) / 8.0f, 1, 1})) << i;
    }
}

TEST_F(DrawTest, StorageViewsBesideTheRenderTargetSeeEachDrawsWrites)
{
    Media::PixelShader shader;
    shader.loadEmbedded("test_uav.frag");
    std::unique_ptr<Media::ConstantBufferCommon> constants;
    const Pixel colour{0.25f, 0.125f, 0.5f, 0.25f};
    Media::ConstantBufferCommon::create(constants, colour.data(), 16);
    Media::RenderBuffer render(10, {1, 0});
    render.createTexture2D(4, 4);
    Media::ResourceBuffer extra(4, 4);
    auto& s = service();
    {
        auto lock = s.context().lock();
        Media::ResourceBuffer* views[] = {&extra};
        s.setRenderBufferTargetWithUAVs(render, 1, views);
        s.context().setConstantBuffer(0, &constants->get());
        // Each draw reads what the one before wrote into the storage view.
        for (int i = 0; i < 3; ++i)
            shader.draw(nullptr, nullptr);
        s.context().setConstantBuffer(0, nullptr);
        s.unbindRenderTarget();
    }
    for (const auto& p : readPixels(extra))
        EXPECT_TRUE(near(p, {0.75f, 0.375f, 1.5f, 0.75f}));
    for (const auto& p : readPixels(*render.copyToResourceBuffer(true)))
        EXPECT_TRUE(near(p, colour));
}

} // namespace

namespace {

// Both ways a frame reaches the picture (read back and converted, or resolved and drawn
// into 8 bits first) give B, G, R in memory and an opaque alpha.
TEST_F(DrawTest, TheFrameImageHoldsTheLastFrameAsTheScreenShowsIt)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy);
    EXPECT_EQ(image.picture(), nullptr);
    for (uint32_t samples : {1u, 4u}) {
        SCOPED_TRACE(samples);
        Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {samples, 0});
        frame.createTexture2D(3, 2);
        auto input = makeBuffer(3, 2, [](uint32_t x, uint32_t) { return Pixel{x * 0.25f, 0.0f, 0.5f, 0.5f}; });
        copy.drawToRenderBuffer(frame, *input);
        image.update(frame);
        const auto picture = image.picture();
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->width(), 3);
        ASSERT_EQ(picture->height(), 2);
        const uint8_t* row = picture->bits() + picture->bytesPerLine();
        EXPECT_EQ(row[4 + 2], 64);
        EXPECT_EQ(row[8 + 2], 128);
        EXPECT_EQ(row[8], 128);
        EXPECT_EQ(row[8 + 1], 0);
        EXPECT_EQ(row[3], 255);
    }
}

// A picture the preview still shows is never the one the next frames are written into.
TEST_F(DrawTest, AHeldPictureKeepsItsFrameWhileNewerOnesArrive)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy);
    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(4, 4);
    const auto show = [&](float red) {
        auto input = makeBuffer(4, 4, [red](uint32_t, uint32_t) { return Pixel{red, 0.0f, 0.0f, 1.0f}; });
        copy.drawToRenderBuffer(frame, *input);
        image.update(frame);
    };
    show(1.0f);
    const auto held = image.picture();
    for (float red : {0.5f, 0.25f, 0.0f})
        show(red);
    EXPECT_EQ(held->bits()[2], 255);
    EXPECT_EQ(image.picture()->bits()[2], 0);
}

// A picture nobody holds any more carries a later frame of its size, whichever image makes
// it: a player's images take no fresh memory once a few pictures have gone round.
TEST_F(DrawTest, APictureLetGoCarriesALaterFrameOfAnyImage)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy), other(copy);
    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(5, 3);
    const auto show = [&](Media::FrameImage& into, float red) {
        auto input = makeBuffer(5, 3, [red](uint32_t, uint32_t) { return Pixel{red, 0.0f, 0.0f, 1.0f}; });
        copy.drawToRenderBuffer(frame, *input);
        into.update(frame);
        return into.picture()->bits();
    };
    const uint8_t* first = show(image, 1.0f);
    const auto held = image.picture();
    // Replaced but held: not written.
    EXPECT_NE(show(image, 0.5f), first);
    EXPECT_EQ(held->bits()[2], 255);
    const uint8_t* second = image.picture()->bits();
    show(image, 0.0f);
    // Let go: the other image's frame lands in it, and reads as that frame.
    EXPECT_EQ(show(other, 0.25f), second);
    EXPECT_EQ(other.picture()->bits()[2], 64);
    EXPECT_EQ(other.picture()->bits()[4 * 5 * 3 - 4 + 2], 64);
}

// A frame of a drawing made into a picture already (its number) is not read again: the image
// that made it keeps it, another image shares it; another number, or none, is read.
TEST_F(DrawTest, AFrameOfADrawingMadeAlreadyIsNotReadAgain)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy), other(copy);
    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(4, 4);
    const auto show = [&](Media::FrameImage& into, float red, uint64_t drawing) {
        auto input = makeBuffer(4, 4, [red](uint32_t, uint32_t) { return Pixel{red, 0.0f, 0.0f, 1.0f}; });
        copy.drawToRenderBuffer(frame, *input);
        into.update(frame, drawing);
        return into.picture()->bits()[2];
    };
    Media::FrameImage::forgetShared();
    EXPECT_EQ(show(image, 1.0f, 7), 255);
    // The frame changed under the same number: both keep what was made of drawing 7, as one
    // picture.
    EXPECT_EQ(show(image, 0.0f, 7), 255);
    EXPECT_EQ(show(other, 0.0f, 7), 255);
    EXPECT_EQ(other.picture(), image.picture());
    // The shared picture is never written by either image's later frames.
    const auto shared = image.picture();
    EXPECT_EQ(show(image, 0.0f, 8), 0);
    EXPECT_EQ(show(other, 0.5f, 0), 128);
    EXPECT_EQ(show(other, 0.0f, 0), 0);
    EXPECT_EQ(shared->bits()[2], 255);
    // Once let go, drawing 8 is read by an image that did not make it.
    Media::FrameImage::forgetShared();
    EXPECT_EQ(show(other, 1.0f, 8), 255);
}

// A frame of the size the screen shows reduced carries its reduction, made with its picture
// (each reduced pixel the average of the frame pixels it covers); a frame of another size, or
// none asked for, carries none.
TEST_F(DrawTest, AFrameOfTheShownSizeCarriesItsReduction)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy);
    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(8, 4);
    // Columns alternate full and no red: a 2 x 2 block averages to half.
    auto input = makeBuffer(8, 4, [](uint32_t x, uint32_t) { return Pixel{x % 2 ? 0.0f : 1.0f, 0.0f, 0.0f, 1.0f}; });
    copy.drawToRenderBuffer(frame, *input);
    struct Case {
        int frameWidth, frameHeight, width, height;
        bool reduced;
    };
    for (const Case c : {Case{8, 4, 4, 2, true}, Case{16, 9, 4, 2, false}, Case{0, 0, 0, 0, false}}) {
        SCOPED_TRACE(c.frameWidth);
        Media::FrameImage::setShownSize(c.frameWidth, c.frameHeight, c.width, c.height);
        image.update(frame);
        const auto pictures = image.pictures();
        ASSERT_NE(pictures.picture, nullptr);
        ASSERT_EQ(pictures.reduced != nullptr, c.reduced);
        if (!c.reduced)
            continue;
        ASSERT_EQ(pictures.reduced->width(), 4);
        ASSERT_EQ(pictures.reduced->height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t* p = pictures.reduced->bits() + pictures.reduced->bytesPerLine() * size_t(y) + x * 4;
                EXPECT_NEAR(p[2], 128, 1) << x << "," << y;
                EXPECT_EQ(p[3], 255);
            }
    }
}

// Outside a playback one spare picture is kept: pictures let go beyond it leave the process.
// A playback's numbered frames keep a few, for the pictures its queue lets go at once.
TEST_F(DrawTest, PicturesLetGoBeyondTheSparesLeaveTheProcess)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy);
    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
    frame.createTexture2D(96, 64);
    auto input = makeBuffer(96, 64, [](uint32_t, uint32_t) { return Pixel{1.0f, 0.0f, 0.0f, 1.0f}; });
    copy.drawToRenderBuffer(frame, *input);
    const auto mapped = [](const uint8_t* block) {
        const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
        return ::msync(reinterpret_cast<void*>(uintptr_t(block) / page * page), 1, MS_ASYNC) == 0;
    };
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        std::vector<std::shared_ptr<const Platform::Canvas>> held;
        for (uint64_t drawing = 1; drawing <= 4; ++drawing) {
            image.update(frame, playing ? drawing + 100 : 0);
            held.push_back(image.picture());
        }
        image.update(frame, playing ? 200 : 0); // the image lets go of the last one held too
        std::vector<const uint8_t*> blocks;
        for (const auto& picture : held)
            blocks.push_back(picture->bits());
        held.clear();
        // Let go oldest first: the newest stays spare.
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(mapped(blocks[i]), playing || i + 1 == blocks.size()) << "picture " << i;
        Media::FrameImage::forgetShared();
    }
}

// The preview's frame goes to bytes on the CPU: every half value, in rows whose last
// channels fall outside the eight-at-a-time path, gives the byte a render target stores,
// in RGBA order or in the screen's (B, G, R, opaque).
TEST(FrameBytes, EveryHalfBecomesTheByteARenderTargetStores)
{
    constexpr uint32_t width = 5, channels = width * 4, height = (65536 + channels - 1) / channels;
    std::vector<uint16_t> halves(size_t(channels) * height, 0);
    for (uint32_t h = 0; h < 65536; ++h)
        halves[h] = uint16_t(h);
    using Convert = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t);
    const struct {
        Convert convert;
        int place[4];
    } cases[] = {{Media::ImageConvert::workingToRGBA8, {0, 1, 2, 3}}, {Media::ImageConvert::workingToScreen, {2, 1, 0, -1}}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(halves.size(), 0xcc);
        c.convert(reinterpret_cast<const uint8_t*>(halves.data()), channels * 2, bytes.data(), channels, width, height);
        for (uint32_t h = 0; h < 65536; ++h) {
            uint8_t expected[4];
            const float value = Media::HalfFloat::toFloat(uint16_t(h));
            Media::ImageConvert::writeTexel(expected, Media::PixelFormat::kRGBA8, 0, {value, value, value, value});
            const int place = c.place[h % 4];
            const uint32_t pixel = h / 4 * 4;
            if (place < 0)
                ASSERT_EQ(bytes[pixel + 3], 255) << "half " << h;
            else
                ASSERT_EQ(bytes[pixel + uint32_t(place)], expected[0]) << "half " << h;
        }
    }
}

} // namespace
