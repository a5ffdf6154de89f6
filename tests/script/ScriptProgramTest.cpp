// Scripts in the real program: a project whose object carries the script-control filter,
// rendered by tarvok2-render, logs what its script prints and is drawn where it moved it.
// Script files of each kind and the global functions log what they find.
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

// The global functions as a project's script meets them in the program, at frame 7 of an
// object on the second layer that runs from frame 0 to 9: the bit operations in 32 bits,
// colours mixed over the object's life (e = 0.7), the turn of four points, random numbers
// seeded from the layer, the drawing index or the movement's item, and the curve through
// four points. Script files choose their engine by their kind and their "--script" line; a
// key that names no engine (keys compare exactly) leaves the default one.
TEST_F(ScriptProgramTest, GlobalFunctionsAndEnginesAnswerAsDocumented)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    ScriptTest::TrustedScripts scripts(run);
    scripts.add("plainjit.anm2", "debug_print('engine plainjit '..type(jit))\r\n");
    scripts.add("asklua.anm2", "--script:lua\r\ndebug_print('engine asklua '..type(jit))\r\n");
    scripts.add("legacy.anm", "debug_print('engine legacy '..type(jit))\r\n");
    scripts.add("wrongcase.anm2", "--script:LuaJIT\r\ndebug_print('engine wrongcase '..type(jit))\r\n");
    scripts.add("seeded.tra2", "debug_print('movement '..rand(1,1000))\r\nreturn 0\r\n");

    const std::string script =
        "local function j(...) local t={...} for i=1,#t do t[i]=string.format('%.16g',t[i]) end "
        "return table.concat(t,' ') end "
        "local function k(...) local t={...} for i=1,#t do t[i]=string.format('%d',math.floor(t[i]*1000+0.5)) end "
        "return table.concat(t,' ') end "
        "debug_print('bits '..j(OR(-1,0),AND(-1,255),XOR(1,1),OR(0x80000000,0),SHIFT(1,31),SHIFT(-8,-1),"
        "SHIFT(1,32),SHIFT(-1,-1),SHIFT(0x40000000,1))) "
        "debug_print('rgb '..j(RGB(0xFF8000))..' | '..j(RGB(300,-5,16),RGB(0,0,0,255,255,255))) "
        "debug_print('hsv '..j(HSV(0xFF0000))..' | '..j(HSV(120,100,100),HSV(360,100,100),HSV(0,100,100,120,100,100))) "
        "debug_print('rotation '..k(rotation(1,0,0,1,-1,0,0,-1,2,90))..' | '"
        "..select('#',rotation(1,2,3,4,5,6,7,8,9))..' '..select('#',rotation(1,2,3,4,5,6,7,8,9,10,11))) "
        "debug_print('random '..j(rand(6,1,-5,10),rand(1,6,-5,10),rand1(-5,10),rand(1,1000),rand(1,1000,0),"
        "rand1(),rand(5,5),obj.rand(1,1000))) "
        "debug_print('curve '..j(obj.interpolation(0.5,0,1,2,3),obj.interpolation(0.3,0,1,1,2),"
        "obj.interpolation(2,0,1,2,3))..' | '..j(obj.interpolation(0.5,0,0,1,0,2,0,3,0))) "
        "debug_print('missing '..tostring(select(2,pcall(OR,1))))";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 1, 0, 9,
                {"図形\nサイズ=10", "標準描画\n中心X=0,0,seeded,0", "スクリプト制御\nスクリプト=" + script,
                    "plainjit", "asklua", "legacy", "wrongcase"})
            + TestSupport::object(1, 2, 0, 9,
                {"テキスト\nテキスト=AB\n文字毎に個別オブジェクト=1",
                    "スクリプト制御\nスクリプト=debug_print('drawing '..obj.index..' '..rand(1,1000))", "標準描画"}),
        7, 7);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    for (const char* line : {
             "[スクリプト制御] bits 4294967295 255 0 2147483648 -2147483648 -4 1 -1 -2147483648",
             "[スクリプト制御] rgb 255 128 0 | 16711696 11776947",
             "[スクリプト制御] hsv 0 100 100 | 65280 16711680 10092288",
             "[スクリプト制御] rotation 0 2000 -2000 0 0 -2000 2000 0 | 0 0",
             "[スクリプト制御] random 4 4 0.5631049971561879 151 151 0.7688527251593769 5 151",
             "[スクリプト制御] curve 1.5 1 6 | 1.5 0",
             "[スクリプト制御] missing bad argument #2 to 'OR' (number expected, got no value)",
             "[seeded] movement 144",
             "[スクリプト制御] drawing 0 524",
             "[スクリプト制御] drawing 1 410",
             "[plainjit] engine plainjit table",
             "[asklua] engine asklua nil",
             "[legacy] engine legacy nil",
             "[wrongcase] engine wrongcase table",
             "not found script plugin. in Plugin::ScriptService::findScriptPlugin() [LuaJIT]",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
