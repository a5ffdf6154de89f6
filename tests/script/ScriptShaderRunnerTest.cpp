// Shaders written in an animation script, run by the filter runner (tarvok2-filter) from a
// data folder's scripts: what getpixel reads after them, and their misuses.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/ProgramRun.h"

namespace {

// Each block is a Lua long comment, so Lua skips it while the program takes kind and name from its
// first line. Shader text must not contain two closing square brackets in a row, as in a nested
// index, because they would end the comment early.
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

class ScriptShaderRunnerTest : public ::testing::Test {
protected:
    // The name becomes both the file's name and the effect.name that filter() writes into the
    // chain.
    void writeScript(const std::string& name, const std::string& text)
    {
        run.writeFile(run.dataFolder() / "user" / "Script" / (name + ".anm2"), text);
    }
    // The chain of the scripts named, on a transparent 256 x 16 picture; stderr comes back.
    std::string filter(const std::vector<std::string>& scripts)
    {
        // The width of 256 puts pixel 128 at the middle of the ramp, and 32 by 2 groups of 8 by 8
        // threads cover the picture exactly.
        QImage image(256, 16, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        const auto in = run.root / "in.png";
        EXPECT_TRUE(image.save(QString::fromStdString(in.string())));
        std::string chain;
        // Sections are numbered by position, so the scripts run in the order of the list.
        for (size_t i = 0; i < scripts.size(); ++i)
            chain += "[" + std::to_string(i) + "]\neffect.name=" + scripts[i] + "\n";
        run.writeFile(run.root / "chain.ini", chain);
        run.startTool(TARVOK2_FILTER_TOOL, {QString::fromStdString(in.string()),
                                               QString::fromStdString((run.root / "out.png").string()),
                                               QString::fromStdString((run.root / "chain.ini").string()), "--data",
                                               QString::fromStdString(run.dataFolder().string())});
        // ASSERT_ macros need a function returning void, so these checks use EXPECT_. Exit code 0
        // is also demanded of chains whose scripts misuse shaders.
        EXPECT_TRUE(run.waitForExit(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.standardError();
        return run.standardError();
    }
    TestSupport::ProgramRun run;
};

} // namespace

TEST_F(ScriptShaderRunnerTest, ComputeAndPixelShadersOfTheScriptDrawWhatGetpixelReads)
{
    // getpixel gives colour and alpha: green is 0x00ff00 = 65280 and blue is 255, both with alpha
    // 1.
    writeScript("Shade", std::string(kShaders)
            + "obj.computeshader('fill', 'object', nil, nil, 32, 2)\n"
              "debug_print(table.concat({obj.getpixel(200, 10)}, ' '))\n"
              "obj.pixelshader('blue', 'object')\n"
              "obj.pixeloption('get', 'object')\n"
              "debug_print(table.concat({obj.getpixel(3, 3)}, ' '))\n"
              "obj.pixelshader('ramp', 'object')\n"
              "obj.pixeloption('get', 'object')\n"
              "debug_print('ramp '..obj.getpixel(128, 0, 'rgb'))\n");
    // copybuffer makes the tempbuffer first, so the call really has two outputs for a shader that
    // returns one.
    writeScript("Two", std::string(kShaders) + "obj.copybuffer('tmp', 'obj')\nobj.pixelshader('blue', {'object', 'tempbuffer'})\n");
    // The blue block is valid by itself, but the block beside it does not compile, and the call to
    // blue then ends in "invalid shader name".
    writeScript("Broken", "--[[pixelshader@broken:\nfloat4 broken() : SV_Target { return undefinedName; }\n]]\n"
                          "--[[pixelshader@blue:\nfloat4 blue(float4 p : SV_Position) : SV_Target { return 1; }\n]]\n"
                          "obj.pixelshader('blue', 'object')\n");
    const std::string err = filter({"Shade", "Two", "Broken"});
    EXPECT_NE(err.find("Shade: 65280 1\nShade: 255 1\n"), std::string::npos) << err;
    const size_t ramp = err.find("Shade: ramp ");
    ASSERT_NE(ramp, std::string::npos) << err;
    // "Shade: ramp " is 12 characters long. The concatenation in the script keeps only the first
    // of getpixel's values, the red one.
    EXPECT_NEAR(std::stoi(err.substr(ramp + 12)), 128, 1) << err;
    // "[string" starts the position Lua puts before a message, so the misuse arrives as an error
    // raised at a line of the script.
    EXPECT_NE(err.find("Two: [string"), std::string::npos) << err;
    EXPECT_NE(err.find("invalid shader output parameter"), std::string::npos) << err;
    EXPECT_NE(err.find("invalid shader name"), std::string::npos) << err;
}

TEST_F(ScriptShaderRunnerTest, AnEmptyShaderBlockIsSkippedAndTheBlocksAfterItCompile)
{
    // One block closes right after its name and one holds only white space; the shader that is
    // called comes after both.
    writeScript("Gap", "--[[pixelshader@nothing:]]\n--[[pixelshader@blank:\n  \n]]\n"
                       "--[[pixelshader@blue:\nfloat4 blue(float4 p : SV_Position) : SV_Target { return float4(0, 0, 1, 1); }\n]]\n"
                       "obj.pixelshader('blue', 'object')\n"
                       "obj.pixeloption('get', 'object')\n"
                       "debug_print(table.concat({obj.getpixel(3, 3)}, ' '))\n");
    const std::string err = filter({"Gap"});
    // The two checks below would also pass if nothing had run, so this blue pixel is what proves
    // the last block compiled and drew.
    EXPECT_NE(err.find("Gap: 255 1\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("invalid shader name"), std::string::npos) << err;
    EXPECT_EQ(err.find("script shader load faild"), std::string::npos) << err;
}
