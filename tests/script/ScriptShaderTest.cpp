/*
 * Runs small HLSL shaders through the ScriptShader functions directly and reads the pixels back
 * from the host's buffers. A test registers a source on the host under the name of its entry
 * function, makes the buffers, and only then builds a call, because the call's buffer lists are
 * looked up on the host. The call carries the outputs, inputs and constants, plus group counts for
 * a compute shader or blend and sampler names for a pixel shader. Misuse throws a usage error,
 * which errorOf turns into text, while dispatch counts out of range only log a line.
 */
#include <gtest/gtest.h>

#include "ScriptBufferTestHost.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptPixel.h"
#include "script/ScriptShader.h"

namespace {

using GpuTest::Pixel;
namespace Sh = Plugin::ScriptShader;

// One group covers 8 by 8 pixels, so the group counts in the tests are the picture's size divided
// by eight.
const char* kFill = R"(
RWTexture2D<float4> dst : register(u0);
[numthreads(8, 8, 1)] void fill(uint3 id : SV_DispatchThreadID) { dst[id.xy] = float4(0, 1, 0, 1); }
)";
const char* kBlue = R"(
float4 blue(float4 pos : SV_Position) : SV_Target { return float4(0, 0, 1, 1); }
)";
const char* kRamp = R"(
float4 ramp(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target { return float4(uv.x, uv.x, uv.x, 1); }
)";
// Each pixel takes its left neighbour: a result that depends on draw order unless the
// input is a copy of the output.
const char* kShift = R"(
Texture2D src : register(t0);
cbuffer c : register(b0) { float4 first; float4 second; };
float4 shift(float4 pos : SV_Position) : SV_Target
{
    return src.Load(int3(max(int(pos.x) - 1, 0), int(pos.y), 0)) * first.x + second.x;
}
)";
// The order of the output list decides the registers: the first buffer is u0 and gets red, the
// second is u1 and gets blue.
const char* kTwo = R"(
RWTexture2D<float4> a : register(u0);
RWTexture2D<float4> b : register(u1);
[numthreads(1, 1, 1)] void two(uint3 id : SV_DispatchThreadID) { a[id.xy] = float4(1, 0, 0, 1); b[id.xy] = float4(0, 0, 1, 1); }
)";
// The texture's size leaves the shader as a colour: 256 / 1024 = 0.25 in red and green.
const char* kRandom = R"(
Texture2D<float> noise : register(t0);
float4 sample(float4 pos : SV_Position) : SV_Target
{
    uint w, h;
    noise.GetDimensions(w, h);
    return float4(w / 1024.0, h / 1024.0, noise.Load(int3(0, 0, 0)), 1);
}
)";

// Reads left of the image: what comes back is the sampler's addressing.
const char* kOutside = R"(
Texture2D src : register(t0);
SamplerState smp : register(s0);
float4 outside(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target { return src.Sample(smp, float2(-0.5, 0.5)); }
)";

class ScriptShaderTest : public ScriptTest::Fixture {
protected:
    // A name whose buffer does not exist adds nothing, so the list can be shorter than the names
    // given. Build it after the buffers are made.
    Media::ShaderBufferList list(std::initializer_list<const char*> names)
    {
        Media::ShaderBufferList out;
        for (const char* name : names)
            Plugin::appendShaderBuffer(*host, out, name);
        return out;
    }
    // Other exception types pass through and fail the test. The text "no error" lets success be
    // compared like any message.
    std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Plugin::ScriptUsageError& e) {
            return e.what();
        }
        return "no error";
    }
    uint32_t pixelAt(int64_t x, int64_t y)
    {
        // Dropping the cache makes getPixel fetch what the last shader wrote instead of pixels
        // kept from an earlier read. The result is laid out as 0xAARRGGBB.
        host->cache.clear();
        return Plugin::ScriptPixel::getPixel(*host, x, y).value_or(0xdeadbeef);
    }
};

TEST_F(ScriptShaderTest, AComputeFillAPixelPassAndATextureRampReadBackAsScriptsSeeThem)
{
    host->addComputeShader("fill", kFill);
    host->addPixelShader("blue", kBlue);
    host->addPixelShader("ramp", kRamp);
    host->object = makeBuffer(256, 16, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });

    // 32 * 8 = 256 and 2 * 8 = 16, so the groups just cover the object; pixel (200, 10) lies in
    // group (25, 1).
    Sh::ComputeCall fill{"fill", list({"object"}), {}, {}, 32, 2, 1, std::nullopt};
    Sh::runComputeShader(*host, fill);
    EXPECT_EQ(pixelAt(200, 10), 0xff00ff00u); // colour 65280, alpha 1

    Sh::PixelCall blue{"blue", list({"object"}), {}, {}, std::nullopt, std::nullopt};
    Sh::runPixelShader(*host, blue);
    EXPECT_EQ(pixelAt(3, 3), 0xff0000ffu); // colour 255, alpha 1

    Sh::PixelCall ramp{"ramp", list({"object"}), {}, {}, std::nullopt, std::nullopt};
    Sh::runPixelShader(*host, ramp);
    // Red is in bits 16 to 23. The centre of pixel 128 has uv.x = 128.5 / 256, which times 255 is
    // about 128.
    const uint32_t red = (pixelAt(128, 0) >> 16) & 255;
    EXPECT_NEAR(double(red), 128.0, 1.0);
}

TEST_F(ScriptShaderTest, OutputCountsShaderNamesBlendsAndSamplersAreChecked)
{
    host->addPixelShader("blue", kBlue);
    host->addComputeShader("two", kTwo);
    host->object = makeBuffer(2, 2, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    Sh::PixelCall twoOutputs{"blue", list({"object", "tempbuffer"}), {}, {}, std::nullopt, std::nullopt};
    EXPECT_EQ(errorOf([&] { Sh::runPixelShader(*host, twoOutputs); }), "no error"); // no tempbuffer: skipped
    // The only name has no buffer, so the list is empty, and a pass without an output is an error.
    Sh::PixelCall noOutput{"blue", list({"cache:nothing"}), {}, {}, std::nullopt, std::nullopt};
    EXPECT_EQ(errorOf([&] { Sh::runPixelShader(*host, noOutput); }), "invalid shader output parameter");

    // From here the tempbuffer exists, so the same two names give two outputs, one more than blue
    // writes.
    Plugin::getWriteBuffer(*host, "tempbuffer", 2, 2);
    Sh::PixelCall two{"blue", list({"object", "tempbuffer"}), {}, {}, std::nullopt, std::nullopt};
    EXPECT_EQ(errorOf([&] { Sh::runPixelShader(*host, two); }), "invalid shader output parameter");
    Sh::ComputeCall both{"two", list({"object", "tempbuffer"}), {}, {}, 2, 2, 1, std::nullopt};
    Sh::runComputeShader(*host, both);
    EXPECT_TRUE(near(readPixels(*host->object)[3], {1, 0, 0, 1}));
    EXPECT_TRUE(near(readPixels(*host->resources.find("tempbuffer"))[3], {0, 0, 1, 1}));

    // Shaders are looked up by kind as well as name: "two" is registered, but as a compute shader,
    // so a pixel call does not find it.
    struct Case {
        const char* shader;
        std::optional<std::string_view> blend, sampler;
        const char* error;
    } cases[] = {{"nothing", {}, {}, "invalid shader name"}, {"two", {}, {}, "invalid shader name"},
        {"blue", "over", {}, "invalid shader blend mode"}, {"blue", {}, "Clamp", "invalid shader sampler type"}};
    for (const auto& c : cases) {
        Sh::PixelCall call{c.shader, list({"object"}), {}, {}, c.blend, c.sampler};
        EXPECT_EQ(errorOf([&] { Sh::runPixelShader(*host, call); }), c.error) << c.shader;
    }
    Sh::ComputeCall pixelName{"blue", list({"object"}), {}, {}, 1, 1, 1, std::nullopt};
    EXPECT_EQ(errorOf([&] { Sh::runComputeShader(*host, pixelName); }), "invalid shader name");
}

TEST_F(ScriptShaderTest, AnInputThatIsTheOutputIsReadFromACopyAndConstantsFillWholeRegisters)
{
    // A register holds four floats, so five values are padded with zeros to eight, while an empty
    // list stays empty.
    EXPECT_EQ(Sh::makeConstants({1, 2, 3, 4, 5}), (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_TRUE(Sh::makeConstants({}).empty());

    host->addPixelShader("shift", kShift);
    // Only pixel 0 starts at 0.5. It reads itself and gives 0.5 + 0.25 = 0.75, pixel 1 reads the
    // old 0.5 and also gives 0.75, and pixel 2 reads 0 and gives 0.25. Without the copy, pixel 1
    // could read the new 0.75 and end at 1.
    host->object = makeBuffer(8, 1, [](uint32_t x, uint32_t) { return Pixel{x == 0 ? 0.5f : 0.0f, 0, 0, 1}; });
    // first.x = 1, second.x = 0.25: with the fifth float in the second register.
    Sh::PixelCall call{"shift", list({"object"}), list({"object"}), {1, 0, 0, 0, 0.25f}, std::nullopt, std::nullopt};
    Sh::runPixelShader(*host, call);
    const auto p = readPixels(*host->object);
    EXPECT_NEAR(p[0][0], 0.75f, GpuTest::kHalfTolerance);
    EXPECT_NEAR(p[1][0], 0.75f, GpuTest::kHalfTolerance); // the old pixel 0, not the new one
    EXPECT_NEAR(p[2][0], 0.25f, GpuTest::kHalfTolerance);
}

TEST_F(ScriptShaderTest, TheFrameServesAsOutputAndAsItsOwnInput)
{
    host->addPixelShader("shift", kShift);
    host->addComputeShader("fill", kFill);
    host->makeFrame(8, 1);
    Media::Direct3DService::Get().context().clear(*host->frame->getTexture(), Pixel{0, 0, 0, 0}.data());
    Sh::ComputeCall fill{"fill", list({"framebuffer"}), {}, {}, 1, 1, 1, std::nullopt};
    Sh::runComputeShader(*host, fill);
    Sh::PixelCall call{"shift", list({"framebuffer"}), list({"framebuffer"}), {0.5f, 0, 0, 0, 0}, std::nullopt,
        std::nullopt};
    Sh::runPixelShader(*host, call);
    // This makes pixelAt read the frame, as the test sets no object. Half of opaque green is 0.5
    // in both green and alpha; dividing colour by alpha gives full green again, hence 0x8000ff00.
    host->options.get = 1;
    EXPECT_EQ(pixelAt(3, 0), 0x8000ff00u); // the filled green at half alpha, read straight
}

TEST_F(ScriptShaderTest, DispatchCountsOutsideTheDeviceRangeAreNotRun)
{
    host->addComputeShader("fill", kFill);
    host->object = makeBuffer(8, 8, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    // The limit comes from the device in use, so limit + 1 is just past the range on whichever
    // device runs the test. The other pairs try a zero and a negative count.
    const int64_t limit = Media::Direct3DService::Get().device().info().maxComputeGroups[0];
    for (const auto& [x, y] : std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, -1}, {limit + 1, 1}}) {
        Sh::ComputeCall call{"fill", list({"object"}), {}, {}, x, y, 1, std::nullopt};
        Sh::runComputeShader(*host, call);
    }
    // The pixel keeps its zeros because none of the three calls ran, and each call logged one
    // line.
    EXPECT_TRUE(near(readPixels(*host->object)[0], {0, 0, 0, 0}));
    ASSERT_EQ(scriptLines.size(), 3u);
    EXPECT_NE(scriptLines[0].find("computeshader dispatch count out of range (0, 1, 1;"), std::string::npos)
        << scriptLines[0];
}

TEST_F(ScriptShaderTest, TheRandomTextureIsA256SquareOfOneChannelTheSameEveryRun)
{
    host->addPixelShader("sample", kRandom);
    host->object = makeBuffer(1, 1, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    Sh::PixelCall call{"sample", list({"object"}), list({"random"}), {}, std::nullopt, "dot"};
    Sh::runPixelShader(*host, call);
    const auto first = readPixels(*host->object)[0];
    // The noise value has no fixed expectation, so it is compared with itself here and only has to
    // be above zero below.
    EXPECT_TRUE(near(first, {0.25f, 0.25f, first[2], 1}));
    EXPECT_GT(first[2], 0.0f);
    // The second pass must give exactly the same pixel, so the comparison has no tolerance.
    Sh::runPixelShader(*host, call);
    EXPECT_EQ(readPixels(*host->object)[0], first);
}

TEST_F(ScriptShaderTest, APassThatNamesNoSamplerSamplesWithClampNotWithWhatWasBoundBefore)
{
    host->addPixelShader("outside", kOutside);
    host->object = makeBuffer(2, 2, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    // The input is red all over: a read left of it gives red only if the edge is repeated, and
    // zeros if the outside is cut off.
    Plugin::getWriteBuffer(*host, "cache:red", 4, 4);
    host->resources.find("cache:red")->clear(Pixel{1, 0, 0, 1}.data());
    // The clip pass has to come first, so that its sampler is the one a later pass could inherit.
    // Red from the unnamed pass then shows that it set its own.
    Sh::PixelCall clip{"outside", list({"object"}), list({"cache:red"}), {}, std::nullopt, "clip"};
    Sh::runPixelShader(*host, clip);
    EXPECT_TRUE(near(readPixels(*host->object)[0], {0, 0, 0, 0}));
    Sh::PixelCall unnamed{"outside", list({"object"}), list({"cache:red"}), {}, std::nullopt, std::nullopt};
    Sh::runPixelShader(*host, unnamed);
    EXPECT_TRUE(near(readPixels(*host->object)[0], {1, 0, 0, 1}));
}

} // namespace
