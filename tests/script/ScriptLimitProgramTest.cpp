// Projects that attack the program through their Lua, rendered by tarvok2-render: scripts
// that never end however they catch the time limit (pcall, xpcall, coroutines; on LuaJIT,
// and on Lua 5.1 as project values of a trusted script), a pattern that backtracks for
// ever, memory without end and nested gsub callbacks. Every one ends with its limit's error
// and the render goes on: the frame is written and the object after them moves as its
// script says.
#include <gtest/gtest.h>

#include "TrustedScripts.h"
#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using namespace ScriptTest;

namespace {

class ScriptLimitProgramTest : public TestSupport::RenderFixture {};

std::string controlled(int index, int layer, const std::string& script)
{
    return TestSupport::object(index, layer, 0, 9, {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=" + script});
}

} // namespace

TEST_F(ScriptLimitProgramTest, ProjectLuaCannotHangOrFloodTheRender)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "500");
    run.environment.insert("TARVOK2_SCRIPT_MEMORY_LIMIT_MB", "4");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    TrustedScripts scripts(run);
    // A trusted legacy script (Lua 5.1) whose value the project gives as a Lua expression
    // (legacy files are read as CP932: the label is plain ASCII).
    scripts.add("lim.anm", "--value@v:expr,0\r\ndebug_print('lim ran')\r\n");
    const std::string loop = "(function() while true do pcall(function() while true do end end) end end)()";
    const std::string xloop = "(function() while true do xpcall(function() while true do end end, function() while "
                              "true do end end) end end)()";
    const std::string coloop = "(function() while true do coroutine.resume(coroutine.create(function() while true do "
                               "pcall(function() while true do end end) end end)) end end)()";

    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0, "while true do pcall(function() while true do end end) end")
            + controlled(1, 1, "while true do xpcall(function() while true do end end, function() while true do end end) end")
            + controlled(2, 2,
                "while true do local co = coroutine.create(function() while true do pcall(function() while true do "
                "end end) end end) coroutine.resume(co) end")
            + controlled(3, 3, "string.find(string.rep('a', 4000), '.-.-.-.-.-.-.-.-b')")
            + controlled(4, 4, "local function f() pcall(f) while true do pcall(f) end end f()")
            + controlled(5, 5, "local t, s = {}, string.rep('x', 524288) while true do t[#t + 1] = s .. #t end")
            + controlled(6, 6,
                "debug_print('gsub ' .. string.gsub('abc', '%w', function(c) return (string.gsub(c, '.', "
                "function(d) return d:upper() end)) end))")
            + TestSupport::object(7, 7, 0, 9, {"図形\nサイズ=10", "標準描画", "lim\nexpr=" + loop})
            + TestSupport::object(8, 8, 0, 9, {"図形\nサイズ=10", "標準描画", "lim\nexpr=" + xloop})
            + TestSupport::object(9, 9, 0, 9, {"図形\nサイズ=10", "標準描画", "lim\nexpr=" + coloop})
            + controlled(10, 10, "debug_print('after') obj.ox = 20"),
        0, 0);

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    // Five runs of the script-control filter (LuaJIT) and the three values of lim (Lua 5.1)
    // each end with the time limit's error (the frame may be drawn more than once); lim's
    // own lines say so too.
    int limLines = 0;
    for (size_t at = log.find("[SCRIPT] [lim] "); at != std::string::npos; at = log.find("[SCRIPT] [lim] ", at + 1))
        limLines += log.substr(at, log.find('\n', at) - at).find("script time limit exceeded") != std::string::npos;
    EXPECT_GE(limLines, 3) << log;
    EXPECT_GE(occurrences(log, "script time limit exceeded"), 8) << log;
    EXPECT_NE(log.find("not enough memory"), std::string::npos) << log;
    EXPECT_NE(log.find("gsub ABC"), std::string::npos) << log;
    EXPECT_EQ(log.find("lim ran"), std::string::npos) << log;
    EXPECT_EQ(log.find("script engine stopped"), std::string::npos) << log;
    EXPECT_NE(log.find("after"), std::string::npos) << log;
    // Ten figures cover one another in the middle; the last one stands 20 pixels right of them.
    const QImage image = frame(0);
    EXPECT_NEAR(inkX(image.copy(0, 0, 42, 64)), 32 - 0.5, 1.0);
    EXPECT_NEAR(inkX(image.copy(42, 0, 22, 64)) + 42, 52 - 0.5, 1.0);
}

// A trusted movement script that asks for more points than Lua's stack holds: a Lua error
// of that script, on both engines, and the render goes on.
TEST_F(ScriptLimitProgramTest, AMovementAskingForTooManyPointsFailsWithALuaError)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    TrustedScripts scripts(run);
    scripts.add("many.tra", "return select('#', obj.getpoint(0, 0, 100000))\r\n");
    scripts.add("many2.tra2", "return select('#', obj.getpoint(0, 0, 100000))\r\n");
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=10", "標準描画\nX=0.0,10.0,many,0"})
            + TestSupport::object(1, 1, 0, 9, {"図形\nサイズ=10", "標準描画\nX=0.0,10.0,many2,0"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_GE(occurrences(log, "stack overflow"), 2) << log;
    EXPECT_NEAR(inkX(frame(0)), 32 - 0.5, 1.0);
}
