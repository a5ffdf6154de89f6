// A script's own shaders and polygons through the real program: tarvok2-render draws objects
// whose animation script runs pixel shaders over them (each sampler by its name, two passes
// chained through the temporary buffer) and draws polygons of its own (culled when it asks),
// and the frames are read back against what the sampler modes and the quads' triangles give.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

// One script for every object; its 種類 chooses what it does.
constexpr const char* kScript = R"(--track0:種類,1,17,1,1
--[[pixelshader@shift:
Texture2D src : register(t0);
SamplerState smp : register(s0);
cbuffer c : register(b0) { float4 p; };
float4 shift(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    return src.Sample(smp, float2(uv.x * 3 - 1 + p.x, uv.y));
}
]]
--[[pixelshader@ramp:
cbuffer c : register(b0) { float4 p; };
float4 ramp(float4 pos : SV_Position) : SV_Target
{
    return float4(0, (pos.x - 0.5) * p.x, 0, 1);
}
]]
--[[pixelshader@three:
float4 three(float4 pos : SV_Position, float2 uv : TEXCOORD0, float2 more : TEXCOORD1) : SV_Target
{
    return float4(uv, more);
}
]]
--[[pixelshader@tint:
cbuffer c : register(b0) { float4 p; };
float4 tint(float4 pos : SV_Position) : SV_Target
{
    return p;
}
]]
--[[pixelshader@pair:
Texture2D first : register(t0);
Texture2D second : register(t1);
SamplerState smp : register(s0);
cbuffer c : register(b0) { float4 p; };
float4 pair(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    return float4(first.Sample(smp, uv).r, second.Sample(smp, uv).g, p.x, 1);
}
]]
local kind = obj.track0
local samplers = {"clip", "clamp", "loop", "mirror", "dot"}
local w, h = obj.getpixel()
if kind <= 5 then
  obj.setoption("drawtarget", "tempbuffer", w * 3, h)
  obj.pixelshader("shift", "tempbuffer", {"object"}, {0.3 / 8}, "copy", samplers[kind])
  obj.copybuffer("obj", "tmp")
elseif kind == 6 then
  obj.setoption("drawtarget", "tempbuffer", w, h)
  obj.pixelshader("ramp", "tempbuffer", {}, {16 / 255})
  obj.pixelshader("pair", "object", {"object", "tempbuffer"}, {128 / 255}, "copy", "dot")
elseif kind >= 14 then
  -- Half-transparent blue (premultiplied) over the object by each blend name.
  local blends = {"draw", "copy", "mask", "add"}
  obj.pixelshader("tint", "object", {}, {0, 0, 0.5, 0.5}, blends[kind - 13])
elseif kind == 13 then
  -- With culling on, of two squares only the one whose corners go clockwise on the screen shows.
  obj.setoption("culling", 1)
  obj.drawpoly({{-20, -5, 0, 0, 1, 0, 1}, {-10, -5, 0, 0, 1, 0, 1}, {-10, 5, 0, 0, 1, 0, 1}, {-20, 5, 0, 0, 1, 0, 1},
    {10, -5, 0, 0, 1, 0, 1}, {10, 5, 0, 0, 1, 0, 1}, {20, 5, 0, 0, 1, 0, 1}, {20, -5, 0, 0, 1, 0, 1}})
elseif kind >= 10 then
  -- The picture twice across a 32 x 4 quad: the second time through the sampler chosen.
  if kind == 11 then obj.setoption("sampler", "loop") end
  if kind == 12 then obj.setoption("sampler", "clip") end
  obj.drawpoly({{-16, -2, 0, 0, 0}, {16, -2, 0, 2, 0}, {16, 2, 0, 2, 1}, {-16, 2, 0, 0, 1}})
elseif kind == 9 then
  obj.pixelshader("three", "object")
  debug_print("after " .. "three")
else
  local bowtie = {{-10, -10, 0, 1, 0, 0, 1}, {10, -10, 0, 1, 0, 0, 1}, {-10, 10, 0, 1, 0, 0, 1}, {10, 10, 0, 1, 0, 0, 1}}
  if kind == 8 then
    -- A second quad after it: the list is drawn as triangles, not as one strip.
    for _, v in ipairs({{20, -4, 0}, {28, -4, 0}, {28, 4, 0}, {20, 4, 0}}) do
      table.insert(bowtie, {v[1], v[2], v[3], 0, 0, 1, 1})
    end
  end
  obj.drawpoly(bowtie)
end
)";

// The columns of the 8 x 4 picture the samplers read: every column its own opaque colour.
QColor column(int i) { return QColor(i * 32, 255 - i * 32, (i % 2) * 255); }

struct Premultiplied {
    double r = 0, g = 0, b = 0, a = 0;
};

Premultiplied premultiplied(const QColor& c)
{
    const double a = c.alpha() / 255.0;
    return {c.red() * a, c.green() * a, c.blue() * a, double(c.alpha())};
}

enum class Address { Border, Clamp, Wrap, Mirror };

// The texel a sampler reads for column index i of the 8 columns, or none (the transparent
// border).
std::optional<int> addressed(int i, Address mode)
{
    switch (mode) {
    case Address::Border:
        return i >= 0 && i < 8 ? std::optional(i) : std::nullopt;
    case Address::Clamp:
        return std::clamp(i, 0, 7);
    case Address::Wrap:
        return ((i % 8) + 8) % 8;
    case Address::Mirror: {
        const int m = ((i % 16) + 16) % 16;
        return m < 8 ? m : 15 - m;
    }
    }
    return std::nullopt;
}

Premultiplied texel(int i, Address mode)
{
    const auto at = addressed(i, mode);
    return at ? premultiplied(column(*at)) : Premultiplied{};
}

// What the "shift" shader gives at output column x (of 24): it reads u = (x + 0.5) / 24 * 3 - 1
// + 0.3 / 8, that is texel coordinate x - 8 + 0.8.
Premultiplied expectedShift(int x, Address mode, bool linear)
{
    const double coordinate = x - 8 + 0.8;
    if (!linear)
        return texel(int(std::floor(coordinate)), mode);
    const double at = coordinate - 0.5;
    const int i = int(std::floor(at));
    const double f = at - i;
    const Premultiplied a = texel(i, mode), b = texel(i + 1, mode);
    return {a.r * (1 - f) + b.r * f, a.g * (1 - f) + b.g * f, a.b * (1 - f) + b.b * f, a.a * (1 - f) + b.a * f};
}

class ScriptShaderRenderTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override
    {
        writeTrustedScript("Shade.anm2", kScript);
        run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    }
    std::string kind(int value) const { return "Shade\n種類=" + std::to_string(value); }
    // Four objects of the picture in a row at y 52 (x 12, 24, 36, 48), one per blend name, after
    // the two the test has placed first.
    std::string blendObjects(const std::string& picture) const
    {
        std::string objects;
        for (int i = 0; i < 4; ++i)
            objects += object(2 + i, 2 + i, 0, 0,
                {"画像ファイル\nファイル=" + picture, kind(14 + i), "標準描画\nX=" + std::to_string(i * 12 - 20) + "\nY=20"});
        return objects;
    }
};

TEST_F(ScriptShaderRenderTest, EachSamplerNameAddressesAndFiltersAsItsStateSays)
{
    const std::filesystem::path picture = run.root / "columns.png";
    QImage image(8, 4, QImage::Format_RGBA8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, column(x));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    // Five objects, one per sampler, 10 rows apart: each 24 x 4 after its script. Below them
    // three that draw the picture through quads of their own.
    std::string project = sceneHeader(64, 96);
    for (int i = 0; i < 5; ++i)
        project += object(i, i, 0, 0,
            {"画像ファイル\nファイル=" + picture.string(), kind(i + 1), "標準描画\nY=" + std::to_string(i * 10 - 36)});
    for (int q = 0; q < 3; ++q)
        project += object(5 + q, 5 + q, 0, 0,
            {"画像ファイル\nファイル=" + picture.string(), kind(10 + q), "標準描画\nY=" + std::to_string(q * 10 + 14)});
    render(project, 0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    ASSERT_EQ(log.find("script shader load faild"), std::string::npos) << log;

    struct Sampler {
        const char* name;
        Address mode;
        bool linear;
    } samplers[] = {{"clip", Address::Border, true}, {"clamp", Address::Clamp, true}, {"loop", Address::Wrap, true},
        {"mirror", Address::Mirror, true}, {"dot", Address::Border, false}};
    const QImage out = frame(0);
    // The script's own quads (kinds 10 to 12), centred on (32, 62 + 10 q): columns 16 to 47, the
    // picture's texel coordinate (x - 16 + 0.5) / 2. Without a sampler of its own a quad list
    // is drawn clamped; obj.setoption chooses "loop" or "clip".
    const std::pair<Address, const char*> quads[] = {
        {Address::Clamp, "no sampler"}, {Address::Wrap, "loop"}, {Address::Border, "clip"}};
    for (int q = 0; q < 3; ++q) {
        const int top = 48 + q * 10 + 14 - 2;
        for (int x = 0; x < 32; ++x) {
            const double at = (x + 0.5) / 2 - 0.5;
            const int i = int(std::floor(at));
            const double f = at - i;
            const Premultiplied a = texel(i, quads[q].first), b = texel(i + 1, quads[q].first);
            const Premultiplied want{a.r * (1 - f) + b.r * f, a.g * (1 - f) + b.g * f, a.b * (1 - f) + b.b * f,
                a.a * (1 - f) + b.a * f};
            const Premultiplied got = premultiplied(out.pixelColor(16 + x, top + 1));
            const std::string where = std::string(quads[q].second) + " column " + std::to_string(x);
            EXPECT_NEAR(got.a, want.a, 3) << where;
            EXPECT_NEAR(got.r, want.r, 3) << where;
            EXPECT_NEAR(got.g, want.g, 3) << where;
            EXPECT_NEAR(got.b, want.b, 3) << where;
        }
    }
    for (int i = 0; i < 5; ++i) {
        // 24 x 4 centred on (32, 48 + Y): columns 20 to 43, rows 46 + Y to 49 + Y.
        const int top = 46 + i * 10 - 36;
        for (int y = top; y < top + 4; ++y)
            for (int x = 0; x < 24; ++x) {
                const Premultiplied want = expectedShift(x, samplers[i].mode, samplers[i].linear);
                const Premultiplied got = premultiplied(out.pixelColor(20 + x, y));
                const std::string where = std::string(samplers[i].name) + " column " + std::to_string(x);
                EXPECT_NEAR(got.a, want.a, 2.5) << where;
                EXPECT_NEAR(got.r, want.r, 2.5) << where;
                EXPECT_NEAR(got.g, want.g, 2.5) << where;
                EXPECT_NEAR(got.b, want.b, 2.5) << where;
            }
        EXPECT_EQ(out.pixelColor(19, top).alpha(), 0) << samplers[i].name;
        EXPECT_EQ(out.pixelColor(44, top).alpha(), 0) << samplers[i].name;
    }
}

TEST_F(ScriptShaderRenderTest, ChainedPassesBindTheirInputsInOrderAndTheirConstantsAndBlendByName)
{
    const std::filesystem::path picture = run.root / "red.png";
    QImage image(8, 4, QImage::Format_RGBA8888);
    image.fill(QColor(255, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    // The first pass writes a green ramp by pixel position into the temporary buffer; the
    // second reads the object at t0 and that buffer at t1, and its constant at b0.
    // A shader of three inputs has no quad to be drawn over: the call ends the script.
    render(sceneHeader(64, 64) + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + picture.string(), kind(6), "標準描画"})
            + object(1, 1, 0, 0, {"画像ファイル\nファイル=" + picture.string(), kind(9), "標準描画\nY=-20"})
            + blendObjects(picture.string()),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_EQ(log.find("after three"), std::string::npos) << log; // debug_print never ran
    EXPECT_NE(log.find("bad_function_call"), std::string::npos) << log;
    const QImage out = frame(0);
    for (int y = 30; y < 34; ++y)
        for (int x = 0; x < 8; ++x) {
            const QColor got = out.pixelColor(28 + x, y);
            EXPECT_EQ(got.red(), 255) << x;
            EXPECT_NEAR(got.green(), x * 16, 1) << x;
            EXPECT_NEAR(got.blue(), 128, 1) << x;
            EXPECT_EQ(got.alpha(), 255) << x;
        }
    EXPECT_EQ(out.pixelColor(27, 31).alpha(), 0);
    EXPECT_EQ(out.pixelColor(36, 31).alpha(), 0);
    // Blue at half alpha over the opaque red object by each blend name, in straight colour.
    const QColor blended[] = {QColor(128, 0, 128), QColor(0, 0, 255, 128), QColor(255, 0, 0, 128), QColor(255, 0, 128)};
    const char* names[] = {"draw", "copy", "mask", "add"};
    for (int i = 0; i < 4; ++i) {
        const QColor got = out.pixelColor(12 + i * 12, 52);
        EXPECT_NEAR(got.red(), blended[i].red(), 2) << names[i];
        EXPECT_NEAR(got.green(), blended[i].green(), 2) << names[i];
        EXPECT_NEAR(got.blue(), blended[i].blue(), 2) << names[i];
        EXPECT_NEAR(got.alpha(), blended[i].alpha(), 2) << names[i];
    }
}

TEST_F(ScriptShaderRenderTest, AShaderThatDoesNotCompileIsLoggedWithTheCompilersMessage)
{
    writeTrustedScript("Broken.anm2", "--[[pixelshader@bad:\n"
                                      "float4 bad(float4 pos : SV_Position) : SV_Target { return undefined_colour; }\n"
                                      "]]\n"
                                      "obj.pixelshader(\"bad\", \"object\")\n");
    render(sceneHeader(64, 64) + object(0, 0, 0, 0, {"図形\nサイズ=8", "Broken", "標準描画"}), 0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    const size_t failed = log.find("script shader load faild [Broken]");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("undefined_colour", failed), std::string::npos) << "the compiler's own words\n" << log;
    EXPECT_NE(log.find("invalid shader name", failed), std::string::npos) << log;
}

TEST_F(ScriptShaderRenderTest, IncludesOfIncludedFilesStayInsideTheScriptFolder)
{
    // "near" reaches its colour through two files of the folder; "far" through a file of the
    // folder that names one outside it, which is refused as a direct include would be.
    writeTrustedScript("Include.anm2", "--[[pixelshader@near:\n#include \"near.hlsli\"\n"
                                       "float4 near(float4 pos : SV_Position) : SV_Target { return nearColour(); }\n]]\n"
                                       "--[[pixelshader@far:\n#include \"far.hlsli\"\n"
                                       "float4 far(float4 pos : SV_Position) : SV_Target { return farColour(); }\n]]\n"
                                       "obj.pixelshader(\"near\", \"object\")\n");
    const std::filesystem::path scripts = run.dataFolder() / "Script";
    run.writeFile(scripts / "near.hlsli", "#include \"colour.hlsli\"\n");
    run.writeFile(scripts / "colour.hlsli", "float4 nearColour() { return float4(0, 1, 0, 1); }\n");
    run.writeFile(scripts / "far.hlsli", "#include \"../outside.hlsli\"\n");
    run.writeFile(run.dataFolder() / "outside.hlsli", "float4 farColour() { return float4(1, 0, 1, 1); }\n");
    render(sceneHeader(64, 64) + object(0, 0, 0, 0, {"図形\n図形の種類=四角形\nサイズ=8", "Include", "標準描画"}), 0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    const size_t failed = log.find("script shader load faild [Include]");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("include outside the script folder: ../outside.hlsli", failed), std::string::npos) << log;
    EXPECT_EQ(frame(0).pixelColor(32, 32), QColor(0, 255, 0));
}

TEST_F(ScriptShaderRenderTest, AQuadIsSplitAlongItsFirstDiagonalUnlessLitHalvesFaceApartAndCullingDropsBackFaces)
{
    // A bow tie (corners 0 1 2 3 crossing over), as one strip (frames 0, 2) or in a list with
    // another quad (frames 1, 3). Drawn plainly its triangles are (0, 1, 3) and (1, 3, 2); lit
    // (frames 2 and 3, under a camera with a light) its halves face apart, so it is split along
    // the other diagonal into (1, 2, 0) and (0, 2, 3).
    const std::string poly = "図形\n図形の種類=四角形\nサイズ=4";
    render(sceneHeader(64, 64) + object(0, 0, 2, 3, {"カメラ制御"}) + object(1, 1, 2, 3, {"並行光源(カメラ制御)\n影を付ける=0"})
            + object(2, 2, 0, 0, {poly, kind(7), "標準描画"}) + object(3, 2, 1, 1, {poly, kind(8), "標準描画"})
            + object(4, 2, 2, 2, {poly, kind(7), "標準描画"}) + object(5, 2, 3, 3, {poly, kind(8), "標準描画"})
            + object(6, 2, 4, 4, {poly, kind(13), "標準描画"}),
        0, 4);
    for (int f = 0; f < 5; ++f) {
        const QImage out = frame(f);
        if (f == 4) {
            // Frame 4: two squares drawn with culling on, the left one's corners clockwise.
            EXPECT_EQ(out.pixelColor(32 - 15, 32), QColor(0, 255, 0));
            EXPECT_EQ(out.pixelColor(32 + 15, 32).alpha(), 0) << "the square facing away is culled";
            continue;
        }
        auto covered = [&](int x, int y) { return out.pixelColor(32 + x, 32 + y).alpha() > 128; };
        const bool lit = f >= 2;
        // Plain: the upper right (y <= x) and the lower right (x + y >= 0). Lit: the upper left
        // (x + y <= 0) and the lower left (y >= x).
        EXPECT_TRUE(covered(5, -8)) << "frame " << f;
        EXPECT_EQ(covered(8, 5), !lit) << "frame " << f;
        EXPECT_EQ(covered(-8, 5), lit) << "frame " << f;
        EXPECT_EQ(covered(-8, -3), lit) << "frame " << f;
        EXPECT_EQ(covered(3, 8), true) << "frame " << f;
        if (f % 2)
            EXPECT_TRUE(covered(24, 0)) << "frame " << f << ": the second quad";
    }
}

} // namespace
