/*
 * Compiles HLSL text at run time, runs the result on the GPU and compares the pixels with values
 * worked out by hand. The pixel shader tests check that the inputs of the entry point decide the
 * kind of draw and that a second colour output reaches the blending. Further tests cover the text
 * of compile errors, the folder that includes may come from, and the image format declared in the
 * compiled words. The compute tests bind their images to numbered slots before the dispatch and
 * clear those slots afterwards, since the bindings sit on a context that outlives the shader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "GpuTestSupport.h"
#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "media/ShaderCompile.h"
#include "shader/BlendStateList.h"
#include "system/SettingsTempFolder.h"

namespace {

using GpuTest::Pixel;

class ShaderCompileTest : public GpuTest::Fixture {};

TEST_F(ShaderCompileTest, ScriptPixelShadersCompileWithTheirRegistersAndChooseTheirDraw)
{
    const char* position = R"(
cbuffer constant0 : register(b0) { float4 color; };
float4 main(float4 pos : SV_Position) : SV_Target { return color * (pos.x < 2.0 ? 1.0 : 0.5); }
)";
    const char* textured = R"(
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);
float4 main(float4 pos : SV_POSITION, float2 uv : TEXCOORD) : SV_Target { return texture0.Sample(sampler0, uv); }
)";
    const char* threeInputs = R"(
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD, float a : COLOR) : SV_Target { return a; }
)";
    Media::PixelShader a, b, c;
    a.compile("position.hlsl", position, "main");
    b.compile("textured.hlsl", textured, "main");
    c.compile("three.hlsl", threeInputs, "main");
    // The kind follows from the inputs of main: a position alone, a position with texture
    // coordinates, or neither of these. The third shader compiles without error, but its extra
    // COLOR input fits no draw the class offers.
    EXPECT_EQ(a.getDrawKind(), Media::PixelShader::DrawKind::Position);
    EXPECT_EQ(b.getDrawKind(), Media::PixelShader::DrawKind::Textured);
    EXPECT_EQ(c.getDrawKind(), Media::PixelShader::DrawKind::None);

    std::unique_ptr<Media::ConstantBufferCommon> constants;
    const Pixel colour{0.5f, 0.25f, 1.0f, 1.0f};
    Media::ConstantBufferCommon::create(constants, colour.data(), 16);
    auto target = makeBuffer(4, 1, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    a.drawNoInput(*target, constants.get(), nullptr);
    const auto pixels = readPixels(*target);
    // Pixel centres lie at 0.5, 1.5, 2.5 and 3.5, so pixels 0 and 1 pass the test against 2.0 and
    // get the full colour, while 2 and 3 get half of it, alpha included.
    EXPECT_TRUE(near(pixels[1], colour));
    EXPECT_TRUE(near(pixels[3], {0.25f, 0.125f, 0.5f, 0.5f}));
}

TEST_F(ShaderCompileTest, ASecondColourOutputFeedsDualSourceBlending)
{
    const char* dual = R"(
struct Output { float4 first : SV_Target0; float4 second : SV_Target1; };
Output main(float4 pos : SV_Position) { Output o; o.first = float4(0.8, 0.4, 0.2, 1); o.second = 0.25; return o; }
)";
    Media::PixelShader shader;
    shader.compile("dual.hlsl", dual, "main");
    auto target = makeBuffer(2, 2, [](uint32_t, uint32_t) { return Pixel{0.2f, 0.2f, 0.2f, 1.0f}; });
    shader.drawNoInput(*target, nullptr, Shader::BlendStateList::shared()[6].createResource());
    // Blend state 6 weighs the first output by the second and the target by the rest. Red gives
    // 0.8 * 0.25 + 0.2 * 0.75 = 0.35, and alpha 1 * 0.25 + 1 * 0.75 = 1.
    for (const auto& p : readPixels(*target))
        EXPECT_TRUE(near(p, {0.8f * 0.25f + 0.15f, 0.4f * 0.25f + 0.15f, 0.2f * 0.25f + 0.15f, 1.0f}));
}

TEST_F(ShaderCompileTest, ErrorsCarryTheCompilerTextAndIncludesStayInTheirFolder)
{
    Media::PixelShader shader;
    try {
        shader.compile("broken.hlsl", "float4 main() : SV_Target { return undefinedName; }", "main");
        // Reached only if compile() does not throw; FAIL() then ends the test.
        FAIL();
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("D3DCompile() failed"), std::string::npos) << text;
        EXPECT_NE(text.find("undefinedName"), std::string::npos) << text;
        EXPECT_NE(text.find("broken.hlsl"), std::string::npos) << text;
    }
    EXPECT_FALSE(shader.isLoaded());

    SettingsTempFolder folder;
    folder.write("scripts/common.hlsli", "float4 fill4(float v) { return float4(v, v, v, v); }\n");
    // This file exists and holds valid HLSL one level above the include folder, so the failure
    // expected for it below cannot come from a missing file or a syntax error.
    folder.write("secret.hlsli", "float4 fill4(float v) { return v; }\n");
    Media::ComputeShader compute;
    compute.compile("ok.hlsl",
        "#include \"common.hlsli\"\nRWTexture2D<float4> dst : register(u0);\n"
        "[numthreads(1, 1, 1)] void main() { dst[int2(0, 0)] = fill4(0.5); }\n",
        "main", folder.path("scripts"));
    ASSERT_TRUE(compute.isLoaded());
    // The storage image is declared in the working format, whatever HLSL element it names.
    auto target = makeBuffer(2, 1, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    service().setComputeUnorderedAccessView(0, *target);
    compute.dispatch(1, 1, 1);
    // The slot is cleared before the read-back, so the image does not stay bound once the test has
    // let go of it.
    service().context().setComputeStorageImage(0, nullptr);
    EXPECT_TRUE(near(readPixels(*target)[0], {0.5f, 0.5f, 0.5f, 0.5f}));
    for (const char* include : {"../secret.hlsli", "/etc/passwd"}) {
        const std::string text = std::string("#include \"") + include + "\"\nfloat4 main() : SV_Target { return 0; }\n";
        EXPECT_THROW(shader.compile("escape.hlsl", text, "main", folder.path("scripts")), std::runtime_error)
            << include;
    }
}

TEST_F(ShaderCompileTest, StorageImagesAreReadAndWrittenInTheWorkingFormat)
{
    // Read-modify-write, as script compute shaders do, with an entry point of the shader's name.
    const char* source = R"(
RWTexture2D<float4> colour : register(u0);
RWTexture2D<float4> other : register(u1);
[numthreads(2, 1, 1)] void grow(uint3 id : SV_DispatchThreadID)
{
    colour[id.xy] = colour[id.xy] * 2.0 + float4(0, 0.25, 0, 0);
    other[id.xy] = other[id.xy] + 0.5;
}
)";
    // Declared as the bound images are: RGBA16F (format 2), not the compiler's RGBA32F.
    const auto words = Media::ShaderCompile::compileFromMemory("grow.hlsl", source, "grow", "cs_5_0");
    int storageTypes = 0;
    // SPIR-V begins with a header of five words. Each instruction then holds its length in words
    // in the upper half of its first word and its opcode in the lower half. Opcode 25 is
    // OpTypeImage, whose word 7 is 2 for storage images and whose word 8 is the format. A length
    // of zero ends the loop, which would otherwise never advance.
    for (size_t at = 5; at < words.size() && (words[at] >> 16); at += words[at] >> 16)
        if ((words[at] & 0xffff) == 25 && words[at + 7] == 2) {
            EXPECT_EQ(words[at + 8], 2u);
            ++storageTypes;
        }
    // Both images have the same type, and SPIR-V declares such a type once, so one match stands
    // for the two.
    EXPECT_EQ(storageTypes, 1);
    Media::ComputeShader shader;
    shader.compile("grow.hlsl", source, "grow");
    auto colour = makeBuffer(2, 1, [](uint32_t x, uint32_t) { return Pixel{0.125f * float(x + 1), 0, 0, 0.25f}; });
    auto other = makeBuffer(2, 1, [](uint32_t, uint32_t) { return Pixel{0.25f, 0.5f, 0.5f, 0}; });
    service().setComputeUnorderedAccessView(0, *colour);
    service().setComputeUnorderedAccessView(1, *other);
    // One group of two threads covers both pixels. In colour, pixel 0 goes from red 0.125 to 0.25
    // and pixel 1 from 0.25 to 0.5; green gains 0.25 and alpha doubles to 0.5.
    shader.dispatch(1, 1, 1);
    service().context().setComputeStorageImage(0, nullptr);
    service().context().setComputeStorageImage(1, nullptr);
    const auto c = readPixels(*colour);
    EXPECT_TRUE(near(c[0], {0.25f, 0.25f, 0, 0.5f}));
    EXPECT_TRUE(near(c[1], {0.5f, 0.25f, 0, 0.5f}));
    for (const auto& p : readPixels(*other))
        EXPECT_TRUE(near(p, {0.75f, 1, 1, 0.5f}));
}

} // namespace
