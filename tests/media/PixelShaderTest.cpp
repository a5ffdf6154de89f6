/*
 * Draws with small test shaders into GPU buffers, reads the pixels back and compares them with the
 * same result worked out on the CPU. The fixture gives the tests a copy shader, a fill shader and
 * the constant buffer the fill takes its colour from. Draws go through a shared service and
 * context that keep bindings and counters from one pass to the next, so tests that look at
 * counters compare them before and after, and some clear a slot they have set. Other tests check
 * what surrounds a draw: state lists, render buffers, reflection and compute dispatches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "GpuTestSupport.h"
#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "shader/BlendStateList.h"
#include "shader/EmbeddedShader.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"

namespace {

using GpuTest::Pixel;

// Changes along both axes, so a flipped, shifted or transposed picture does not match: texel (3,
// 2) holds (0.375, 0.25, 0.5, 1). Eighths are exact in binary floats, so storing them adds no
// rounding.
Pixel pattern(uint32_t x, uint32_t y) { return {x / 8.0f, y / 8.0f, 0.5f, 1.0f}; }

class PixelShaderTest : public GpuTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        copy.loadEmbedded("test_copy.frag");
        fill.loadEmbedded("test_fill.frag");
        ConstantBufferCommon::create(constants, nullptr, 16);
    }
    // Sets what the next fill draws. Draws already made keep the values they were given, as
    // ConstantsSurviveARingThatFillsUp checks.
    void setColour(const Pixel& colour) { constants->update(colour.data()); }
    // The list is shared between the tests, and an entry is created when it is first asked for.
    static Platform::GpuBlendState* blend(int index) { return Shader::BlendStateList::shared()[index].createResource(); }

    using ConstantBufferCommon = Media::ConstantBufferCommon;
    Media::PixelShader copy;
    Media::PixelShader fill;
    std::unique_ptr<ConstantBufferCommon> constants;
};

TEST_F(PixelShaderTest, TheInputSignatureChoosesTheDraw)
{
    Media::PixelShader sample, odd;
    sample.loadEmbedded("test_sample.frag");
    odd.loadEmbedded("test_three_inputs.frag");
    // The kind follows from the inputs the shader declares: test_sample takes a position and one
    // TEXCOORD, while test_three_inputs asks for a second TEXCOORD, which neither kind of draw
    // supplies.
    EXPECT_EQ(copy.getDrawKind(), Media::PixelShader::DrawKind::Position);
    EXPECT_EQ(sample.getDrawKind(), Media::PixelShader::DrawKind::Textured);
    EXPECT_EQ(odd.getDrawKind(), Media::PixelShader::DrawKind::None);

    // A shader of another signature binds and unbinds but draws nothing.
    auto target = makeBuffer(4, 4, pattern);
    // Red differs from the pattern at each texel, so a draw that did happen would show.
    auto input = makeBuffer(4, 4, [](uint32_t, uint32_t) { return Pixel{1, 0, 0, 1}; });
    odd.drawFromResource(*target, *input, nullptr);
    const auto pixels = readPixels(*target);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(near(pixels[i], pattern(i % 4, i / 4)));
}

TEST_F(PixelShaderTest, PassesChainBecauseEachUnbindsItsTargetAndInputs)
{
    auto a = makeBuffer(7, 5, pattern);
    auto b = std::make_unique<Media::ResourceBuffer>(7, 5);
    auto c = std::make_unique<Media::ResourceBuffer>(7, 5);
    // b is written here and read by the next pass, which works because this one lets go of it as a
    // target.
    copy.drawFromResource(*b, *a, nullptr);
    copy.drawFromResource(*c, *b, nullptr);
    Media::PixelShader add;
    add.loadEmbedded("test_add.frag");
    add.drawTwoInputs(*a, *b, *c, nullptr); // a was an input before, now the target
    const auto pixels = readPixels(*a);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x) {
            const Pixel p = pattern(x, y);
            // Both inputs are copies of the pattern, so the sum is twice it: texel (6, 4) gives
            // (1.5, 1, 1, 2). The target has to hold values above 1.
            EXPECT_TRUE(near(pixels[y * 7 + x], {2 * p[0], 2 * p[1], 2 * p[2], 2 * p[3]})) << x << "," << y;
        }
}

// Texel loads read inputs as storage images on a software device, each in the format it
// has; a pass mixing formats reads each as it is, and every one of these takes that way.
TEST_F(PixelShaderTest, TexelLoadsReadInputsOfEveryFormatAlikeInOneForm)
{
    struct Input {
        const char* name;
        std::unique_ptr<Media::ResourceBuffer> buffer;
        std::function<Pixel(uint32_t, uint32_t)> texel;
    };
    // Builds a 7 x 5 buffer in the given format: texel gives a pixel's colour and bytes writes it
    // in that format's layout. Rows are packed without padding, so the pitch is 7 * texelBytes.
    // The buffer starts at 0 x 0 because assignPixels gives it its format and size.
    auto made = [](int format, auto texel, size_t texelBytes, auto bytes) {
        std::vector<uint8_t> pixels(7 * 5 * texelBytes);
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 7; ++x)
                bytes(texel(x, y), &pixels[(y * 7 + x) * texelBytes]);
        auto buffer = std::make_unique<Media::ResourceBuffer>(0, 0);
        buffer->assignPixels(format, 7, 5, pixels.data(), uint32_t(7 * texelBytes));
        return buffer;
    };
    // Whole steps of 1/255, so storing them in 8 bits loses nothing: x = 6 is byte 180 and y = 4
    // is byte 160.
    auto eightTexel = [](uint32_t x, uint32_t y) { return Pixel{x * 30 / 255.0f, y * 40 / 255.0f, 128 / 255.0f, 1}; };
    // Holds values below 0 and above 1, which an 8-bit format would cut off.
    auto wideTexel = [](uint32_t x, uint32_t y) { return Pixel{x * 0.3f + 0.001f, -0.25f * y, 3.5f, 0.75f}; };
    // One channel is stored; the read must fill the others with 0, 0 and 1.
    auto singleTexel = [](uint32_t x, uint32_t y) { return Pixel{x * 0.5f + y * 0.125f + 0.0001f, 0, 0, 1}; };
    Input inputs[] = {
        {"working", makeBuffer(7, 5, pattern), pattern},
        {"RGBA8", made(Platform::GpuFormat::kRGBA8, eightTexel, 4,
                      [](const Pixel& p, uint8_t* to) {
                          // Rounded, since a product such as 30 / 255 * 255 may fall just below 30
                          // and a plain cast would cut it to 29.
                          for (int c = 0; c < 4; ++c)
                              to[c] = uint8_t(std::lround(p[c] * 255));
                      }),
            eightTexel},
        {"RGBA32F", made(Platform::GpuFormat::kRGBA32F, wideTexel, 16,
                        [](const Pixel& p, uint8_t* to) { std::memcpy(to, p.data(), 16); }),
            wideTexel},
        {"R32F", made(Platform::GpuFormat::kR32F, singleTexel, 4,
                     [](const Pixel& p, uint8_t* to) { std::memcpy(to, p.data(), 4); }),
            singleTexel},
    };
    Media::PixelShader add;
    add.loadEmbedded("test_add.frag");
    auto& context = service().context();
    // Sixteen ordered pairs, among them a buffer bound to both inputs at once.
    for (const auto& first : inputs)
        for (const auto& second : inputs) {
            SCOPED_TRACE(testing::Message() << first.name << " + " << second.name);
            auto target = std::make_unique<Media::ResourceBuffer>(7, 5);
            // The counter runs on from draw to draw, so the difference is what counts. A draw adds
            // one to it, although it has two inputs.
            const uint64_t storageReads = context.statistics().storageReads;
            add.drawTwoInputs(*target, *first.buffer, *second.buffer, nullptr);
            EXPECT_EQ(context.statistics().storageReads, storageReads + 1);
            const auto pixels = readPixels(*target);
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < 7; ++x) {
                    const Pixel a = first.texel(x, y), b = second.texel(x, y);
                    // The sum is stored in half floats: relative steps of 2^-11.
                    EXPECT_TRUE(near(pixels[y * 7 + x], {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}, 0.01f))
                        << x << "," << y;
                }
        }
}

TEST_F(PixelShaderTest, TheTexturedDrawSamplesTheWholeImageTheRightWayUp)
{
    Media::PixelShader sample;
    sample.loadEmbedded("test_sample.frag");
    auto input = makeBuffer(4, 4, pattern);
    auto target = std::make_unique<Media::ResourceBuffer>(4, 4);
    auto& service = Media::Direct3DService::Get();
    // With source and target of the same size, pixel centres fall on texel centres and point
    // sampling returns the texels unchanged. Upside down, pixel (0, 0) would show 3 / 8 in green
    // instead of 0.
    service.bindPixelSampler0(Shader::SamplerStateList::shared()[5].createResource()); // point
    sample.drawFromResource(*target, *input, nullptr);
    const auto pixels = readPixels(*target);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(near(pixels[i], pattern(i % 4, i / 4))) << i;
}

// Source S drawn over destination D (both premultiplied) with each blend state.
TEST_F(PixelShaderTest, BlendStatesMatchTheirFormulas)
{
    // With state 0 the first channel becomes 0.3 + 0.4 * (1 - 0.5) = 0.5 and alpha 0.5 + 0.8 * (1
    // - 0.5) = 0.9.
    const Pixel s{0.3f, 0.2f, 0.1f, 0.5f};
    const Pixel d{0.4f, 0.6f, 0.2f, 0.8f};
    const float factor[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    using F = std::function<float(float s, float d, float sa, float da)>;
    // Colour and alpha have separate formulas because a state may treat them differently: state 3
    // blends the colour but leaves the target's alpha as it was.
    struct Case {
        int state;
        F colour, alpha;
        bool withFactor = false;
    };
    const Case cases[] = {
        {0, [](float s, float d, float sa, float) { return s + d * (1 - sa); },
            [](float s, float d, float sa, float) { return s + d * (1 - sa); }},
        {2, [](float s, float d, float sa, float) { return s * sa + d * (1 - sa); },
            [](float s, float d, float sa, float) { return s + d * (1 - sa); }},
        {3, [](float s, float d, float sa, float da) { return s * da + d * (1 - sa); },
            [](float, float d, float, float) { return d; }},
        {4, [](float s, float, float, float) { return s; }, [](float s, float, float, float) { return s; }},
        {8, [](float, float d, float sa, float) { return d * sa; }, [](float, float d, float sa, float) { return d * sa; }},
        {12, [](float s, float d, float, float) { return s + d; }, [](float s, float d, float sa, float) { return s + d * (1 - sa); }},
        {16, [](float s, float d, float, float) { return std::max(s, d); }, [](float s, float d, float, float) { return std::max(s, d); }},
        {18, [](float s, float d, float, float) { return s + d; }, [](float s, float d, float, float) { return s + d; }},
        {14, [](float s, float d, float, float) { return s * 0.25f + d; },
            [](float s, float d, float sa, float) { return s * 0.25f + d * (1 - sa); }, true},
        {20, [](float s, float d, float, float) { return s * 0.25f + d * 0.75f; },
            [](float s, float d, float, float) { return s * 0.25f + d * 0.75f; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A formula gets one channel of S and D and then both alphas; for the alpha channel, s and
        // d are themselves the alphas.
        const Pixel expected{c.colour(s[0], d[0], s[3], d[3]), c.colour(s[1], d[1], s[3], d[3]),
            c.colour(s[2], d[2], s[3], d[3]), c.alpha(s[3], d[3], s[3], d[3])};
        auto target = makeBuffer(2, 2, [&](uint32_t, uint32_t) { return d; });
        if (c.withFactor) {
            // The render-buffer pass is the one that passes a factor with the draw.
            Media::RenderBuffer render(10, {1, 0});
            render.createTexture2D(2, 2);
            auto source = makeBuffer(2, 2, [&](uint32_t, uint32_t) { return s; });
            // Lays down D, so that the next draw can blend S over it. The first channel then
            // becomes 0.3 * 0.25 + 0.4 = 0.475 with state 14, and 0.3 * 0.25 + 0.4 * 0.75 = 0.375
            // with state 20.
            copy.drawToRenderBuffer(render, *target);
            copy.drawResourceToRenderBuffer(render, *source, blend(c.state), factor);
            auto result = render.copyToResourceBuffer(true);
            for (const auto& p : readPixels(*result))
                EXPECT_TRUE(near(p, expected));
        } else {
            // Here S comes from the constants, and D is what the target was made with. State 18
            // gives alpha 0.5 + 0.8 = 1.3, so the result must not be clamped to 1.
            setColour(s);
            fill.drawNoInput(*target, constants.get(), blend(c.state));
            for (const auto& p : readPixels(*target))
                EXPECT_TRUE(near(p, expected));
        }
    }
}

// A pass over the whole of a picture made cleared writes every texel itself, so the clear is
// left out; blending, a shader that leaves pixels and a pass that reads its target need it. The
// clear is made as the start of the pass's own rendering (no command, and so no wait, of its
// own) unless the pass reads its target.
TEST_F(PixelShaderTest, APassOverAWholeClearedPictureRecordsTheClearOnlyWhenItShows)
{
    Media::PixelShader leaving;
    leaving.loadEmbedded("test_discard.frag");
    const Pixel cleared{0.25f, 0.5f, 0.75f, 1.0f}, s{0.5f, 0.25f, 0.0f, 0.5f};
    // State 12 adds the colours, 0.25 + 0.5, 0.5 + 0.25 and 0.75 + 0, and gives alpha 0.5 + 1 * (1
    // - 0.5) = 1.
    const Pixel added{0.75f, 0.75f, 0.75f, 1.0f};
    struct Case {
        const char* what;
        Media::PixelShader& shader;
        int blendState;
        bool readsTarget;
        // The first column is expected apart from the rest because test_discard leaves it
        // unwritten, and the cleared colour must show there.
        Pixel firstColumn, rest;
        bool clearRecorded;
    };
    const Case cases[] = {
        {"replacing", fill, 4, false, s, s, false},
        {"added to what it holds", fill, 12, false, added, added, true},
        {"leaving the first column", leaving, 4, false, cleared, s, true},
        {"reading its own target", copy, 4, true, cleared, cleared, true},
    };
    auto& context = service().context();
    for (const uint32_t side : {2u, 300u})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(side));
            auto target = Media::ResourceBuffer::createFilled(side, side, 10, cleared.data());
            setColour(s);
            // Sends off earlier work so that it does not count in the figures below. The clear
            // from createFilled stays pending across the flush: the cases that need it still
            // expect the draw to record it.
            context.flush();
            const auto before = context.statistics();
            if (c.readsTarget)
                c.shader.drawFromResource(*target, *target, blend(c.blendState));
            else
                c.shader.drawNoInput(*target, constants.get(), blend(c.blendState));
            // Taken before readPixels, so that work done for reading back is not counted.
            const auto after = context.statistics();
            // The transfer count moves for a recorded clear even where the clear is the start of
            // the pass's rendering. It tells whether a clear was made, and the barrier count below
            // tells how.
            EXPECT_EQ(after.transfers != before.transfers, c.clearRecorded);
            // A clear the pass shows is the load of the pass's rendering, whatever the picture's
            // size; only a pass reading its own target needs it made first (a transfer on the
            // small picture, a rendering on the large one), with a barrier between.
            const bool clearMadeFirst = c.clearRecorded && c.readsTarget;
            EXPECT_EQ(after.barriers - before.barriers, clearMadeFirst ? 1u : 0u);
            const auto pixels = readPixels(*target);
            // i % side is the column. The larger picture has 90,000 pixels, so the first mismatch
            // ends the test instead of being reported thousands of times.
            for (size_t i = 0; i < pixels.size(); ++i)
                ASSERT_TRUE(near(pixels[i], i % side == 0 ? c.firstColumn : c.rest)) << i;
        }
}

TEST_F(PixelShaderTest, DualSourceBlendTakesTheSecondOutputAsTheFactor)
{
    Media::PixelShader dual;
    dual.loadEmbedded("test_dual.frag");
    const Pixel first{0.8f, 0.4f, 0.2f, 1.0f}, second{0, 0, 0, 0.25f}, d{0.2f, 0.2f, 0.2f, 1.0f};
    auto in0 = makeBuffer(2, 2, [&](uint32_t, uint32_t) { return first; });
    auto in1 = makeBuffer(2, 2, [&](uint32_t, uint32_t) { return second; });
    auto target = makeBuffer(2, 2, [&](uint32_t, uint32_t) { return d; });
    // The factor is the second input's alpha, 0.25, so red becomes 0.8 * 0.25 + 0.2 * 0.75 = 0.35.
    // Had the first output's alpha of 1 been used, the target would simply turn into the first
    // input.
    dual.drawTwoInputs(*target, *in0, *in1, blend(6)); // SRC1_ALPHA, INV_SRC1_ALPHA
    for (const auto& p : readPixels(*target))
        EXPECT_TRUE(near(p, {0.8f * 0.25f + 0.2f * 0.75f, 0.4f * 0.25f + 0.2f * 0.75f, 0.2f * 0.25f + 0.2f * 0.75f,
                                0.25f + 0.75f}));
}

TEST_F(PixelShaderTest, TheBindingCacheBindsOnlyWhatChangesButAlwaysANewBlendFactor)
{
    auto target = makeBuffer(2, 2, pattern);
    auto& s = service();
    setColour({0, 0, 0, 0});
    fill.drawNoInput(*target, constants.get(), blend(0));
    // The first draw may bind whatever it needs; the same draw again must add nothing to this
    // count.
    const uint32_t after = s.bindCount();
    fill.drawNoInput(*target, constants.get(), blend(0));
    EXPECT_EQ(s.bindCount(), after);
    const float factor[4] = {1, 1, 1, 1};
    // The state is the one the draws used, yet this bind counts, because it brings a factor with
    // it.
    s.bindBlendState(blend(0), factor);
    EXPECT_EQ(s.bindCount(), after + 1);
}

TEST_F(PixelShaderTest, StatesAreMadeOnceOnFirstUse)
{
    Shader::BlendStateList list; // a fresh list makes nothing until asked
    EXPECT_EQ(list.createdCount(), 0);
    auto* first = list[7].createResource();
    EXPECT_EQ(list.createdCount(), 1);
    EXPECT_EQ(list[7].createResource(), first);
    Shader::SamplerStateList samplers;
    std::vector<std::thread> threads;
    std::vector<Platform::GpuSampler*> got(4);
    // The threads ask for the same entry at once and must get the same sampler. i is captured by
    // value because the loop goes on changing it, and each thread writes its own element of got,
    // which is sized beforehand and does not move.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { got[i] = samplers[3].createResource(); });
    for (auto& t : threads)
        t.join();
    for (auto* g : got)
        EXPECT_EQ(g, got[0]);
    // The result is an index into the sampler list, or -1 for an unknown name.
    EXPECT_EQ(Shader::SamplerStateList::findScriptName("dot"), 5);
    EXPECT_EQ(Shader::SamplerStateList::findScriptName("nearest"), -1);
    list.releaseAll();
    samplers.releaseAll();
}

TEST_F(PixelShaderTest, MultisampledRenderBuffersAreResolvedAndReadBack)
{
    Media::RenderBuffer render(10, {4, 0});
    // A device may offer fewer than four samples, so the count is compared with what the device
    // clamps 4 to.
    EXPECT_EQ(render.getSampleDesc().Count, service().device().clampSampleCount(4));
    render.createTexture2D(5, 3);
    auto input = makeBuffer(5, 3, pattern);
    copy.drawToRenderBuffer(render, *input);
    // The flag picks between a direct copy or resolve (true) and a draw through the opaque copy
    // (false). The pattern's alpha is 1, so both must give the same pixels.
    for (bool flag : {false, true}) {
        auto resolved = render.copyToResourceBuffer(flag);
        const auto pixels = readPixels(*resolved);
        for (uint32_t i = 0; i < 15; ++i)
            EXPECT_TRUE(near(pixels[i], pattern(i % 5, i / 5)));
    }
}

// A frame of another format than the working one cannot be copied or resolved into a
// working buffer; that is an error, never a buffer that silently holds no picture.
TEST_F(PixelShaderTest, RefusedCopiesOfRenderBuffersAreErrors)
{
    auto input = makeBuffer(3, 2, pattern);
    // One sample asks for a plain copy and several ask for a resolve; both have to refuse the
    // format.
    for (uint32_t samples : {1u, 4u}) {
        Media::RenderBuffer render(28, {samples, 0});
        render.createTexture2D(3, 2);
        copy.drawToRenderBuffer(render, *input);
        try {
            render.copyToResourceBuffer(true);
            ADD_FAILURE() << "copied " << samples;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("invalid pixel format."), std::string::npos) << e.what();
        }
    }
    // Drawn through the opaque copy, the same frame converts.
    Media::RenderBuffer render(28, {1, 0});
    render.createTexture2D(3, 2);
    copy.drawToRenderBuffer(render, *input);
    auto drawn = render.copyToResourceBuffer(false);
    // Index 4 in rows of 3 is texel (1, 1). The frame has 8-bit channels, where 0.125 becomes 32 /
    // 255, about 0.1255, hence a tolerance of two such steps.
    EXPECT_TRUE(near(readPixels(*drawn)[4], pattern(1, 1), 2.0f / 255));
}

TEST_F(PixelShaderTest, RenderBuffersReadBackAs8BitRows)
{
    Media::RenderBuffer render(28, {1, 0});
    render.createTexture2D(3, 2);
    auto input = makeBuffer(3, 2, [](uint32_t x, uint32_t) { return Pixel{x * 0.5f, 1.0f, 0.0f, 1.0f}; });
    copy.drawToRenderBuffer(render, *input);
    // Rows follow each other without padding at 4 bytes a pixel: byte 4 is the red of pixel (1,
    // 0), byte 8 that of (2, 0), and byte 13 the green of (0, 1).
    uint8_t rgba[3 * 2 * 4];
    render.copyToRGBA(rgba);
    EXPECT_EQ(rgba[0], 0);
    // 0.5 * 255 = 127.5, rounded up.
    EXPECT_EQ(rgba[4], 128);
    EXPECT_EQ(rgba[8], 255);
    EXPECT_EQ(rgba[13], 255);

    // A frame without 8-bit channels is refused rather than converted.
    Media::RenderBuffer floats(10, {1, 0});
    floats.createTexture2D(3, 2);
    EXPECT_THROW(floats.copyToRGBA(rgba), std::runtime_error);
}

TEST_F(PixelShaderTest, WorkAndShadowBuffersAreMadeOnFirstRequest)
{
    Media::RenderBuffer render(10, {1, 0});
    render.createTexture2D(4, 4);
    auto& floatA = render.getWorkBufferFloatA();
    EXPECT_EQ(&floatA, &render.getWorkBufferFloatA());
    // A new work buffer starts out with this value, whose alpha is -1, and not with plain zeros.
    EXPECT_TRUE(near(readPixels(floatA)[0], {0, 0, 0, -1}));
    EXPECT_EQ(render.getWorkBufferR32A().getFormat(), 41);
    // The caller sets how many shadow slots there are, and a slot gets its buffer on the first
    // request. With two slots, index 1 is valid and index 2 throws.
    render.shadowBuffers.resize(2);
    auto& shadow = render.getShadowBuffer(1);
    EXPECT_EQ(&shadow, &render.getShadowBuffer(1));
    EXPECT_EQ(shadow.getFormat(), 16);
    EXPECT_THROW(render.getShadowBuffer(2), std::out_of_range);
}

TEST_F(PixelShaderTest, AComputeDispatchComposesOnePixel)
{
    Media::ComputeShader pixel;
    pixel.loadEmbedded("test_pixel.comp");
    auto target = makeBuffer(3, 3, [](uint32_t, uint32_t) { return Pixel{0.5f, 0.5f, 0.5f, 1.0f}; });
    // Goes to the shader byte for byte, so order and padding matter: 16 bytes of colour, 8 of
    // position and 8 of padding make 32, a multiple of 16.
    struct {
        float color[4];
        int32_t pos[2];
        int32_t pad[2];
    } values{{0.2f, 0.0f, 0.0f, 0.5f}, {1, 2}, {0, 0}};
    Platform::GpuConstantBuffer buffer(sizeof(values));
    buffer.update(&values);
    auto& s = service();
    s.setComputeUnorderedAccessView(0, *target);
    s.context().setComputeConstantBuffer(0, &buffer);
    pixel.dispatch(1, 1, 1);
    // Both slots belong to the shared context, while target and buffer end with this test, so they
    // are unset here.
    s.context().setComputeStorageImage(0, nullptr);
    s.context().setComputeConstantBuffer(0, nullptr);
    const auto pixels = readPixels(*target);
    for (uint32_t i = 0; i < 9; ++i) {
        // Position (1, 2) is index 2 * 3 + 1 = 7. There the colour goes over the grey as a
        // premultiplied one: red is 0.2 + 0.5 * (1 - 0.5) = 0.45, green and blue are 0.25. The
        // other eight pixels must stay as they were.
        const Pixel expected = i == 2 * 3 + 1 ? Pixel{0.45f, 0.25f, 0.25f, 1.0f} : Pixel{0.5f, 0.5f, 0.5f, 1.0f};
        EXPECT_TRUE(near(pixels[i], expected)) << i;
    }
}

TEST_F(PixelShaderTest, PassesFromTwoThreadsDoNotMix)
{
    // Shader, constants and target belong to the thread; the service behind the draws is shared. A
    // colour from the other thread would show in red, 0.25 against 0.75, and one from an earlier
    // pass in green.
    auto work = [this](float value, bool& ok) {
        Media::PixelShader own;
        own.loadEmbedded("test_fill.frag");
        std::unique_ptr<Media::ConstantBufferCommon> values;
        Media::ConstantBufferCommon::create(values, nullptr, 16);
        auto target = std::make_unique<Media::ResourceBuffer>(16, 16);
        ok = true;
        for (int i = 0; i < 40; ++i) {
            const Pixel colour{value, float(i) / 64, 0, 1};
            values->update(colour.data());
            own.drawNoInput(*target, values.get(), nullptr);
            ok &= bool(near(readPixels(*target)[17], colour));
        }
    };
    bool first = false, second = false;
    // std::thread copies its arguments, so the flags go in through std::ref. Each thread writes
    // its own flag, which is read after the joins.
    std::thread a(work, 0.25f, std::ref(first));
    std::thread b(work, 0.75f, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

} // namespace

namespace {

TEST_F(PixelShaderTest, ReflectionFindsInputsAndBindingsByRegister)
{
    using K = Platform::GpuBindingKind;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, K>> bindings;
        std::vector<std::string> inputs;
    };
    // Bindings are compared in order. The constant buffer at 32 and the storage image at 48 of
    // test_pixel.comp are what the dispatch test above sets as slot 0 of their kinds.
    const Case cases[] = {
        {"test_sample.frag", {{0, K::SampledImage}, {16, K::Sampler}}, {"SV_Position", "TEXCOORD"}},
        {"test_fill.frag", {{32, K::UniformBuffer}}, {"SV_Position"}},
        {"test_three_inputs.frag", {}, {"SV_Position", "TEXCOORD", "TEXCOORD"}},
        {"test_pixel.comp", {{32, K::UniformBuffer}, {48, K::StorageImage}}, {}},
        {"test_mesh.vert", {}, {"POSITION", "COLOR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& blob = Shader::getEmbeddedShader(c.name);
        auto shader = service().device().createShader(blob.code());
        // Ends the test if the counts differ, since the loop below would otherwise index past the
        // end.
        ASSERT_EQ(shader->bindings().size(), c.bindings.size());
        for (size_t i = 0; i < c.bindings.size(); ++i) {
            EXPECT_EQ(shader->bindings()[i].binding, c.bindings[i].first);
            EXPECT_EQ(shader->bindings()[i].kind, c.bindings[i].second);
        }
        ASSERT_EQ(shader->inputs().size(), c.inputs.size());
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ(shader->inputs()[i].semantic, c.inputs[i]);
    }
    EXPECT_THROW(Shader::getEmbeddedShader("missing.frag"), std::runtime_error);
}

} // namespace

namespace {

// More constants than the ring holds: the draws before the flush and after it keep theirs.
TEST_F(PixelShaderTest, ConstantsSurviveARingThatFillsUp)
{
    // 2100 * 32768 is 68,812,800 bytes, against 67,108,864 in the ring. The target's 46 * 46 =
    // 2116 texels leave room for one result from each draw.
    constexpr uint32_t kDraws = 2100, kSide = 46; // 2100 x 32 KB of constants > the 64 MB ring
    std::unique_ptr<Media::ConstantBufferCommon> big;
    Media::ConstantBufferCommon::create(big, nullptr, 32768);
    Media::ResourceBuffer pixel(1, 1);
    auto target = makeBuffer(kSide, kSide, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    std::vector<float> values(32768 / 4, 0.0f);
    for (uint32_t i = 0; i < kDraws; ++i) {
        values[0] = float(i % kSide) / 64;
        values[1] = float(i / kSide) / 64;
        values[3] = 1;
        // The same buffer is overwritten for each draw, while earlier draws may not have run yet,
        // so a draw must keep the bytes it was recorded with.
        big->update(values.data());
        fill.drawNoInput(pixel, big.get(), nullptr);
        // pixel is drawn over in the next round, so its one texel is first copied to a place of
        // its own: draw 2099 goes to (29, 45).
        service().context().copyRegion(*target->getTexture(), i % kSide, i / kSide, *pixel.getTexture(), 0, 0, 1, 1);
    }
    const auto pixels = readPixels(*target);
    for (uint32_t i = 0; i < kDraws; ++i)
        ASSERT_TRUE(near(pixels[i], {float(i % kSide) / 64, float(i / kSide) / 64, 0, 1})) << i;
}

} // namespace

namespace {

// A 2 x 2 texture drawn over 6 x 6 pixels at three times its size around it: the middle 2 x 2
// pixels are the texture itself, the others show what each sampler returns outside.
TEST_F(PixelShaderTest, SamplersAnswerOutsideTheTextureAsTheirTableSays)
{
    Media::PixelShader wide;
    wide.loadEmbedded("test_sample_wide.frag");
    // Indexed by row, then column, so texel[0][1] is the green one at x = 1.
    const Pixel texel[2][2] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 1, 1}}};
    auto input = makeBuffer(2, 2, [&](uint32_t x, uint32_t y) { return texel[y][x]; });
    const Pixel none{0, 0, 0, 0}, white{1, 1, 1, 1};
    struct Case {
        int sampler;
        Pixel left, above; // pixel (0, 2) left of the texture, pixel (2, 0) above it
    };
    // Six pixels span three texture widths, starting one width before the texture, so pixel 0 has
    // its centre at 0.5 / 6 * 3 - 1 = -0.75 and pixel 2 at 0.25. Mirroring takes -0.75 to 0.75,
    // the middle of texel 1, which is why sampler 4 gives texel[0][1] on the left.
    const Case cases[] = {
        {0, none, none},
        {5, none, none},
        {7, white, white},
        {4, texel[0][1], none}, // mirrors along x, transparent border along y
        {6, texel[0][0], texel[0][0]},
    };
    auto& s = service();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampler);
        auto target = std::make_unique<Media::ResourceBuffer>(6, 6);
        s.bindPixelSampler0(Shader::SamplerStateList::shared()[c.sampler].createResource());
        wide.drawFromResource(*target, *input, nullptr);
        const auto pixels = readPixels(*target);
        EXPECT_TRUE(near(pixels[2 * 6 + 0], c.left, 0.01f));
        EXPECT_TRUE(near(pixels[0 * 6 + 2], c.above, 0.01f));
    }
}

} // namespace

namespace {

// Passes leave their constants bound; the bytes outlive a buffer its owner let go.
TEST_F(PixelShaderTest, BoundConstantsOutliveTheirBuffer)
{
    auto target = makeBuffer(2, 2, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    {
        std::unique_ptr<Media::ConstantBufferCommon> temporary;
        const Pixel colour{0.5f, 0.25f, 0.125f, 1.0f};
        Media::ConstantBufferCommon::create(temporary, colour.data(), 16);
        fill.drawNoInput(*target, temporary.get(), nullptr);
    }
    const float black[4] = {0, 0, 0, 1};
    // Wipes the first draw's result, so that the colour read below has to come from the second
    // draw.
    target->clear(black);
    // Null constants leave the slot as it was, so this draw reads the bytes of temporary, which
    // has already been destroyed.
    fill.drawNoInput(*target, nullptr, nullptr);
    EXPECT_TRUE(near(readPixels(*target)[3], {0.5f, 0.25f, 0.125f, 1.0f}));
    // Empties the slot, so that later draws do not find this test's constants in it.
    service().context().setConstantBuffer(0, nullptr);
}

} // namespace
