// The GPU-side obj functions through real runs of both Lua libraries: shaders written in the
// script, pixels read back as scripts see them, blocks and buffers by name.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "output/OutputTestSupport.h"

using namespace ScriptTest;

namespace {

// Each block sits in a Lua comment, so the interpreter skips it while the shader loader finds it
// by its heading. The word after the @ is the name that scripts pass to obj.computeshader or
// obj.pixelshader. The outputs are easy to tell apart: fill gives green, blue gives blue, and ramp
// gives a grey that follows uv.x.
const char* kShaders = R"(--[[computeshader@fill:
RWTexture2D<float4> dst : register(u0);
[numthreads(8, 8, 1)] void fill(uint3 id : SV_DispatchThreadID) { dst[id.xy] = float4(0, 1, 0, 1); }
]]
--[[pixelshader@blue:
float4 blue(float4 pos : SV_Position) : SV_Target { return float4(0, 0, 1, 1); }
]]
--[[pixelshader@ramp:
float4 ramp(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target { return float4(uv.x, uv.x, uv.x, 1); }
]]
)";

// The parameter names the Lua library, so every test body runs once for each. A test runs a script
// on a stage and then compares what the script printed, or the error it ended with.
class ScriptBufferFunctionsTest : public OutputTest::Fixture, public ::testing::WithParamInterface<const char*> {
protected:
    std::optional<std::string> key() const { return std::string(GetParam()); }
    // Runs the script with the shader blocks above it on a transparent 256 x 16 object.
    std::unique_ptr<Media::ResourceBuffer> run(const std::string& body)
    {
        auto image = makeBuffer(256, 16, [](uint32_t, uint32_t) { return GpuTest::Pixel{0, 0, 0, 0}; });
        return stage.run(kShaders + body, 0, key(), true, std::move(image));
    }
    std::string lines()
    {
        // Closes each line with a bar, so one string comparison checks the texts, their number and
        // their order.
        std::string text;
        for (const auto& line : log.scriptLines())
            text += line + "|";
        return text;
    }
    // Declared first and therefore destroyed last, so the capture outlives the engines and the
    // stage.
    LogCapture log;
    Engines engines;
    Stage stage;
};

TEST_P(ScriptBufferFunctionsTest, ShadersWrittenInTheScriptDrawWhatGetpixelReads)
{
    // 32 x 2 groups of 8 x 8 threads cover the 256 x 16 object exactly. Green 0x00ff00 prints as
    // 65280 and blue as 255, each followed by alpha 1. In the ramp, the centre of column 128 has
    // uv.x = 128.5 / 256, which is 128 of 255. Without arguments getpixel returns the size, and
    // joining it to a string keeps just the first value, 256.
    run("obj.computeshader('fill', 'object', nil, nil, 32, 2)\n"
        "debug_print(table.concat({obj.getpixel(200, 10)}, ' '))\n"
        "obj.pixelshader('blue', 'object')\n"
        "obj.pixeloption('get', 'object')\n"
        "debug_print(table.concat({obj.getpixel(3, 3)}, ' '))\n"
        "obj.pixelshader('ramp', {'object'}, nil, {}, 'copy', 'clamp')\n"
        "obj.pixeloption('get', 'object')\n"
        "local r, g, b, a = obj.getpixel(128, 0, 'rgb')\n"
        "debug_print(tostring(math.abs(r - 128) <= 1)..' '..obj.getpixel())\n");
    EXPECT_EQ(lines(), "65280 1|255 1|true 256|");
}

TEST_P(ScriptBufferFunctionsTest, MisusesEndTheRunWithTheirTexts)
{
    // The fill case shows that names are kept apart by shader kind: a compute shader is not found
    // as a pixel shader. The h + 1 case asks for one row more than the block holds.
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"obj.copybuffer('tmp', 'obj')\nobj.pixelshader('blue', {'object', 'tempbuffer'})", "invalid shader output parameter"},
        {"obj.pixelshader('nothing', 'object')", "invalid shader name"},
        {"obj.computeshader('fill', 'random')", "invalid shader output parameter"},
        {"obj.pixelshader('fill', 'object')", "invalid shader name"},
        {"obj.pixelshader('blue', 'object', nil, nil, 'over')", "invalid shader blend mode"},
        {"obj.pixelshader('blue', 'object', nil, nil, 'copy', 'wrap')", "invalid shader sampler type"},
        {"obj.pixeloption('size', 1)", "unsupported"},
        {"obj.putpixeldata('object', 'text', 1, 1)", "invalid userdata"},
        {"local d, w, h = obj.getpixeldata('object')\nobj.putpixeldata('object', d, w, h + 1)", "invalid userdata"},
        {"obj.copybuffer('frm', 'obj')", "invalid buffer type"},
        {"obj.clearbuffer('nothing')", "invalid buffer type. target"},
        {"obj.drawpoly({})", "argument not table"},
    };
    // The message is searched for, not compared whole, so other text in the log does not matter.
    for (const auto& c : cases) {
        run(c.body);
        const std::string text = lines();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.body << " gave " << text;
    }
}

TEST_P(ScriptBufferFunctionsTest, BlocksGoOutAndComeBackThroughTheObject)
{
    // The block read holds 256 * 16 = 4096 pixels, enough for the 64 * 32 = 2048 that are put
    // back, and the object takes the new size. Nothing was stored under cache:b, so copying from
    // it returns false. 4294967296 is 2^32, so cutting the coordinate to 32 bits would hit columns
    // 5 and 6; both must stay red, 16711680.
    auto image = run("obj.clearbuffer('object', 0xff0000)\n"
                     "local d, w, h = obj.getpixeldata('object', 'bgra')\n"
                     "debug_print(type(d)..' '..w..' '..h)\n"
                     "obj.putpixeldata('object', d, 64, 32, 'bgra')\n"
                     "debug_print(obj.w..' '..obj.h..' '..table.concat({obj.getpixel(5, 5, 'rgb')}, ' '))\n"
                     "debug_print(tostring(obj.copybuffer('cache:a', 'object'))..' '..tostring(obj.copybuffer('obj', 'cache:b')))\n"
                     // Far outside: no wrapping round into the image.
                     "obj.putpixel(4294967296 + 5, 5, 0x00ff00, 1)\n"
                     "obj.copypixel(4294967296 + 6, 5, 0, 0)\n"
                     "obj.pixeloption('get', 'object')\n"
                     "debug_print(obj.getpixel(5, 5)..' '..obj.getpixel(6, 5))\n");
    EXPECT_EQ(lines(), "userdata 256 16|64 32 255 0 0 255|true false|16711680 16711680|");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 64u);
}

TEST_P(ScriptBufferFunctionsTest, ABrokenFirstBlockIsLoggedOnceAndLeavesNoShaders)
{
    // The first block uses an undeclared name and does not compile. The second would, but it must
    // not become available either, so the call for blue fails as well.
    const std::string text = "--[[pixelshader@broken:\nfloat4 broken() : SV_Target { return undefinedName; }\n]]\n"
                             "--[[pixelshader@blue:\nfloat4 blue(float4 p : SV_Position) : SV_Target { return 1; }\n]]\n"
                             "obj.pixelshader('blue', 'object')\n";
    auto image = makeBuffer(4, 4, [](uint32_t, uint32_t) { return GpuTest::Pixel{0, 0, 0, 0}; });
    stage.run(text, 0, key(), true, std::move(image));
    // The same text runs a second time on a new object. The load warning must not come again,
    // while the script error must appear for both runs.
    stage.run(text, 0, key(), true, makeBuffer(4, 4, [](uint32_t, uint32_t) { return GpuTest::Pixel{0, 0, 0, 0}; }));
    int warnings = 0;
    std::vector<std::string> scripts;
    for (const auto& line : log.take()) {
        if (line.type == "WARN" && line.text.starts_with("script shader load faild [test]\n"))
            ++warnings;
        if (line.type == "SCRIPT")
            scripts.push_back(line.text);
    }
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(scripts.size(), 2u);
    for (const auto& line : scripts)
        EXPECT_NE(line.find("invalid shader name"), std::string::npos) << line;
}

// Parameterised tests run only through an instantiation, and this one gives every test above both
// library names.
INSTANTIATE_TEST_SUITE_P(BothLibraries, ScriptBufferFunctionsTest, ::testing::Values("lua", "luaJIT"));

} // namespace
