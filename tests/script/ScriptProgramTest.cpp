// Scripts in the real program: a project whose object carries the script-control filter,
// rendered by tarvok2-render, logs what its script prints and is drawn where it moved it.
#include <gtest/gtest.h>

#include <filesystem>

#include "TrustedScripts.h"
#include "app/ProjectText.h"
#include "app/RenderFixture.h"
#include "platform/os/FileTrust.h"

using ScriptTest::inkX;

namespace {

class ScriptProgramTest : public TestSupport::RenderFixture {};

} // namespace

TEST_F(ScriptProgramTest, ScriptControlMovesTheObjectAndLogs)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string script = "debug_print('run '..obj.frame..' '..type(io)..' '..rand(1,6,-5,10))\\nobj.ox = 20";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=" + script}),
        2, 2);
    const QImage image = frame(2);
    EXPECT_NEAR(inkX(image), 32 + 20 - 0.5, 1.0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("run 2 nil 4"), std::string::npos) << log;
}

TEST_F(ScriptProgramTest, InstallationScriptsAreEffectsOfTheProgram)
{
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=10", "標準描画", "点滅\n間隔=1"}),
        0, 1);
    EXPECT_NEAR(inkX(frame(0)), 32 - 0.5, 1.0);
    EXPECT_EQ(inkX(frame(1)), -1); // hidden on odd frames
}

// A system without LuaJIT: the program starts and renders; a script of the default engine
// fails with the "LoadLibrary" error and its object is drawn without it, while a legacy
// script, which the Lua 5.1 engine runs, still runs.
TEST_F(ScriptProgramTest, WithoutLuaJitLegacyScriptsStillRun)
{
    namespace fs = std::filesystem;
    const fs::path libraries = run.root / "lua";
    fs::create_directories(libraries);
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"})
        if (fs::exists(fs::path(folder) / "liblua5.1.so.0")) {
            fs::create_symlink(fs::path(folder) / "liblua5.1.so.0", libraries / "liblua5.1.so.0");
            break;
        }
    ASSERT_TRUE(fs::exists(libraries / "liblua5.1.so.0")) << "no Lua 5.1 library on this system";
    run.environment.insert("TARVOK2_LUA_FOLDERS", QString::fromStdString(libraries.string()));

    const fs::path scripts = run.dataFolder() / "Script";
    fs::create_directories(scripts);
    fs::permissions(scripts, fs::perms::owner_all);
    run.writeFile(scripts / "luacheck.anm", "debug_print('lua runs '..type(jit))\r\n");
    run.writeFile(run.dataFolder() / "module.ini",
        "[luacheck.anm]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((scripts / "luacheck.anm").string()) + "\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");

    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9,
                {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=debug_print('jit runs')\nobj.ox = 20"})
            + TestSupport::object(1, 1, 0, 9, {"図形\nサイズ=10", "標準描画", "luacheck"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("libluajit-5.1.so.2: not found"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadLibrary"), std::string::npos) << log;
    EXPECT_EQ(log.find("jit runs"), std::string::npos) << log;
    EXPECT_NE(log.find("lua runs nil"), std::string::npos) << log;
    // The failed script moved nothing: both squares stay centred.
    EXPECT_NEAR(inkX(frame(0)), 32 - 0.5, 1.0);
}

// obj.getvalue on another layer asks about that layer's object at its own time: the x of the
// object on layer 2, which moves one pixel a frame from its start at frame 30, not the x of
// the object running the script (drawn at -20 and moved by 7 more by a script before it).
TEST_F(ScriptProgramTest, GetValueOfALayerAsksAboutThatLayersObject)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string script = "debug_print(string.format('values %g %g %g %g %g', "
                               "obj.getvalue('layer2.x'), obj.getvalue('layer2.x', 1.5), obj.getvalue('layer2.zoom'), "
                               "obj.getvalue('layer2.time'), obj.getvalue('x')))";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 59, {"図形\nサイズ=10", "標準描画\nX=-20", "スクリプト制御\nスクリプト=obj.ox = 7",
                "スクリプト制御\nスクリプト=" + script})
            + TestSupport::object(1, 1, 30, 89, {"図形\nサイズ=10", "標準描画\nX=0,59,直線移動,0\n拡大率=200"}),
        40, 40);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("values 10 45 200 0.333333 -13"), std::string::npos) << log;
}
