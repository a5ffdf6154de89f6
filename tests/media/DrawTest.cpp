#include <gtest/gtest.h>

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

TEST_F(DrawTest, TheFrameImageHoldsTheLastFrameAs8BitRows)
{
    Media::PixelShader copy;
    copy.loadEmbedded("test_copy.frag");
    Media::FrameImage image(copy);
    image.read([](const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t) {
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(width * height, 0u);
    });
    for (uint32_t samples : {1u, 4u}) {
        SCOPED_TRACE(samples);
        Media::RenderBuffer frame(10, {samples, 0});
        frame.createTexture2D(3, 2);
        auto input = makeBuffer(3, 2, [](uint32_t x, uint32_t) { return Pixel{x * 0.5f, 0.0f, 1.0f, 1.0f}; });
        copy.drawToRenderBuffer(frame, *input);
        image.update(frame);
        image.read([](const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
            ASSERT_EQ(width, 3u);
            ASSERT_EQ(height, 2u);
            EXPECT_EQ(pixels[pitch + 4], 128);
            EXPECT_EQ(pixels[pitch + 8 + 2], 255);
            EXPECT_EQ(pixels[3], 255);
        });
    }
}

// The preview's frame goes to bytes on the CPU: every half value, in rows whose last
// channels fall outside the eight-at-a-time path, gives the byte a render target stores.
TEST(FrameBytes, EveryHalfBecomesTheByteARenderTargetStores)
{
    constexpr uint32_t width = 5, channels = width * 4, height = (65536 + channels - 1) / channels;
    std::vector<uint16_t> halves(size_t(channels) * height, 0);
    for (uint32_t h = 0; h < 65536; ++h)
        halves[h] = uint16_t(h);
    std::vector<uint8_t> bytes(halves.size(), 0xcc);
    Media::ImageConvert::workingToRGBA8(reinterpret_cast<const uint8_t*>(halves.data()), channels * 2, bytes.data(),
        channels, width, height);
    for (uint32_t h = 0; h < 65536; ++h) {
        uint8_t expected[4];
        const float value = Media::HalfFloat::toFloat(uint16_t(h));
        Media::ImageConvert::writeTexel(expected, Media::PixelFormat::kRGBA8, 0, {value, value, value, value});
        ASSERT_EQ(bytes[h], expected[0]) << "half " << h;
    }
}

} // namespace
