// The script interface in the real program (tarvok2-render with trusted script files, on
// LuaJIT and on Lua 5.1): a script module called through obj.module, a movie's length from
// obj.load, the camera read and written whole through "camera_param", the sampler of a
// drawing into the temporary buffer, a concave quad drawn as itself, a scene-change script
// that draws through the temporary buffer, and an object kept at its pixel size under a
// camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "TrustedScripts.h"
#include "app/ProjectText.h"
#include "app/RenderFixture.h"
#include "media/MediaTestSupport.h"

using namespace ScriptTest;

namespace {

// The parameter ends every script file's extension: "2" for LuaJIT, nothing for the legacy
// kinds, which run on Lua 5.1.
class ScriptInterfaceProgramTest : public TestSupport::RenderFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n"); }
    std::string file(const std::string& name) const { return name + GetParam(); }
    // A 10-pixel square in a 64 x 64 scene over frames 0 to last, run through the script.
    void renderSquareWithScript(const std::string& script, int last)
    {
        render(TestSupport::sceneHeader(64, 64)
                + TestSupport::object(0, 0, 0, last, {"図形\n図形の種類=四角形\nサイズ=10", "標準描画", script}),
            0, last);
    }
};

int inkCount(const QImage& image, int x0, int x1)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

// The columns and rows of the opaque pixels: left, top, right, bottom.
std::array<int, 4> inkBox(const QImage& image)
{
    std::array<int, 4> box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
}

} // namespace

TEST_P(ScriptInterfaceProgramTest, ModulesMoviesAndTheCameraReachScripts)
{
    REQUIRE_FFMPEG();
    TrustedScripts scripts(run);
    scripts.copy(std::filesystem::path(TARVOK2_SAMPLE_DIR) / "module_sample.mod2", "module_sample.mod2");
    // 45 frames at 30 per second: 1.5 seconds.
    ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=30", "-frames:v", "45", "-c:v",
        "mjpeg", "-f", "avi", (scripts.folder() / "m.avi").string()}));
    scripts.add(file("iface.anm"),
        "local m = obj.module('module_sample')\r\n"
        "debug_print('module ' .. m.sum(1, 2.5) .. ' ' .. m.size({w = 4, h = 3}) .. ' ' .. #m.range(5))\r\n"
        "debug_print('module error ' .. select(2, pcall(m.fail)))\r\n"
        "debug_print('movie ' .. obj.load('movie', 'm.avi') .. ' ' .. obj.load('m.avi') .. ' ' .. obj.w)\r\n"
        "obj.alpha = 0\r\n");
    scripts.add(file("camrt.cam"),
        "local c = obj.getoption('camera_param')\r\n"
        "debug_print(string.format('camera before %g up %g %g %g', c.rz, c.ux, c.uy, c.uz))\r\n"
        "c.x, c.rz, c.d, c.ux, c.uy, c.uz = 5, 30, 500, 1, 0, 0\r\n"
        "obj.setoption('camera_param', c)\r\n"
        "local d = obj.getoption('camera_param')\r\n"
        "debug_print(string.format('camera after %g %g %g %g %g %g', d.x, d.rz, d.d, d.ux, d.uy, d.uz))\r\n");
    render(TestSupport::sceneHeader(64, 64) + TestSupport::object(0, 0, 0, 0, {"図形\nサイズ=10", "標準描画", "iface"})
            + TestSupport::object(1, 1, 0, 0, {"カメラ制御"}) + TestSupport::object(2, 2, 0, 0, {"camrt"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("module 3.5 12 5"), std::string::npos) << log;
    EXPECT_NE(log.find("module error module_sample failed at 100%"), std::string::npos) << log;
    EXPECT_NE(log.find("movie 1.5 1.5 32"), std::string::npos) << log;
    EXPECT_NE(log.find("camera before 0 up -0 -1 -0"), std::string::npos) << log;
    EXPECT_NE(log.find("camera after 5 30 500 1 0 0"), std::string::npos) << log;
}

// A 10 x 10 square drawn into a 40 x 20 temporary buffer with texture coordinates twice its
// width: the "clip" sampler leaves the right half empty, "loop" repeats the square there.
TEST_P(ScriptInterfaceProgramTest, DrawingIntoTheTemporaryBufferUsesTheScriptsSampler)
{
    TrustedScripts scripts(run);
    scripts.add(file("samp.anm"),
        "obj.setoption('drawtarget', 'tempbuffer', 40, 20)\r\n"
        "obj.setoption('sampler', obj.frame == 0 and 'clip' or 'loop')\r\n"
        "obj.drawpoly({{-20, -10, 0, 20, -10, 0, 20, 10, 0, -20, 10, 0, 0, 0, 20, 0, 20, 10, 0, 10}})\r\n"
        "obj.load('tempbuffer')\r\n");
    renderSquareWithScript("samp", 1);
    const int clip = inkCount(frame(0), 0, 64), loop = inkCount(frame(1), 0, 64);
    EXPECT_GT(clip, 100);
    EXPECT_GT(loop, clip * 3 / 2) << clip << " " << loop;
    EXPECT_GT(inkCount(frame(1), 34, 64), 100); // the repeated half, right of the middle
}

// A concave quad (a dart pointing right, its notch at the first corner) drawn plainly keeps
// its first diagonal, V1-V3, as every quad drawn without a face normal does: its triangle
// (V3, V1, V2) covers the notch. Only a quad lit with a face normal made for it is cut along
// the other diagonal when its halves face apart.
TEST_P(ScriptInterfaceProgramTest, AConcaveQuadDrawnPlainlyIsCutAlongItsFirstDiagonal)
{
    TrustedScripts scripts(run);
    scripts.add(file("dart.anm"),
        "obj.setoption('drawtarget', 'tempbuffer', 64, 64)\r\n"
        "obj.drawpoly({{0, 0, 0, -20, -20, 0, 20, 0, 0, -20, 20, 0, 5, 5, 5, 5, 5, 5, 5, 5}})\r\n"
        "obj.load('tempbuffer')\r\n");
    renderSquareWithScript("dart", 0);
    const QImage image = frame(0);
    EXPECT_GT(qAlpha(image.pixel(37, 32)), 128); // inside the dart, right of the notch
    EXPECT_GT(qAlpha(image.pixel(18, 17)), 128); // its upper barb
    EXPECT_GT(qAlpha(image.pixel(18, 32)), 128); // the notch, under the triangle (V3, V1, V2)
}

// A scene-change script that draws the picture before the change into the temporary buffer
// and then shows that buffer: the square of the first part stays in the frame beside the
// square of the second.
TEST_P(ScriptInterfaceProgramTest, ASceneChangeScriptDrawsIntoTheTemporaryBuffer)
{
    TrustedScripts scripts(run);
    scripts.add(file("keep.scn"),
        "local w, h = obj.w, obj.h\r\n"
        "obj.setoption('drawtarget', 'tempbuffer', w, h)\r\n"
        "obj.draw()\r\n"
        "obj.setoption('drawtarget', 'framebuffer')\r\n"
        "obj.load('tempbuffer')\r\n"
        "obj.draw()\r\n");
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 4, {"図形\n図形の種類=四角形\nサイズ=10", "標準描画\nX=-16"})
            + TestSupport::object(1, 0, 5, 9, {"図形\n図形の種類=四角形\nサイズ=10", "標準描画\nX=16"})
            + TestSupport::object(2, 1, 5, 9, {"keep"}),
        5, 5);
    const QImage image = frame(5);
    EXPECT_GT(inkCount(image, 0, 32), 50);  // the square before the change
    EXPECT_GT(inkCount(image, 32, 64), 50); // the square after it
}

// A 100-pixel square whose script asks for a fixed size keeps its 100 pixels under a camera
// twice as far as the default (frame 0, the square 100 to the right, where the camera sees
// that point) and under a narrow field of view (frame 1). Another mode (frame 2) leaves the
// perspective's size, and so does the flag without a camera (frame 3, the square twice as
// deep as the frame).
TEST_P(ScriptInterfaceProgramTest, AFixedSizeObjectKeepsItsPixelSizeUnderACamera)
{
    TrustedScripts scripts(run);
    scripts.add(file("fixed.anm"), "obj.setoption('focus_mode', 'fixed_size')\r\n");
    scripts.add(file("other.anm"), "obj.setoption('focus_mode', 'other')\r\n");
    const std::string square = "図形\n図形の種類=四角形\nサイズ=100";
    render(TestSupport::sceneHeader(320, 240) + TestSupport::object(0, 0, 0, 0, {"カメラ制御\nZ=-2048"})
            + TestSupport::object(1, 0, 1, 1, {"カメラ制御\n視野角=90"})
            + TestSupport::object(2, 0, 2, 2, {"カメラ制御\nZ=-2048"})
            + TestSupport::object(3, 1, 0, 0, {square, "標準描画\nX=100", "fixed"})
            + TestSupport::object(4, 1, 1, 1, {square, "標準描画", "fixed"})
            + TestSupport::object(5, 1, 2, 2, {square, "標準描画", "other"})
            + TestSupport::object(6, 1, 3, 3, {square, "標準描画\nZ=1024", "fixed"}),
        0, 3);
    const std::array<int, 4> full{110, 70, 209, 169}, half{135, 95, 184, 144};
    const std::array<int, 4> expected[] = {{160, 70, 259, 169}, full, half, half};
    for (int index = 0; index < 4; ++index) {
        const std::array<int, 4> box = inkBox(frame(index));
        for (size_t side = 0; side < 4; ++side)
            EXPECT_NEAR(box[side], expected[index][side], 1) << "frame " << index << " side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptInterfaceProgramTest, ::testing::Values("2", ""),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(*info.param ? "LuaJit" : "Lua51"); });
