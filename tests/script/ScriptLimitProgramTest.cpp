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

// Project Lua that leaves its globals behind a metatable that never returns or that
// raises: what the program reads after the run (obj's fields) is read raw, so it neither
// hangs nor ends the render; a project value that holds itself many times is refused
// rather than copied once per path through it.
TEST_F(ScriptLimitProgramTest, ProjectLuaThatHidesItsGlobalsCannotHangOrEndTheRender)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "500");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    TrustedScripts scripts(run);
    scripts.add("lim.anm", "--value@v:expr,0\r\ndebug_print('lim ran')\r\n");
    const std::string hang = "setmetatable({}, {__index = function() while true do end end})";
    const std::string raise = "setmetatable({}, {__index = function() error('hidden') end})";
    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0, "setfenv(0, " + hang + ")")
            + controlled(1, 1, "setfenv(0, " + raise + ")")
            + controlled(2, 2, "setmetatable(_G, getmetatable(" + hang + ")) obj.ox = 0")
            + TestSupport::object(3, 3, 0, 9,
                {"図形\nサイズ=10", "標準描画", "lim\nexpr=(function() setfenv(0, " + hang + ") return 1 end)()"})
            + TestSupport::object(4, 4, 0, 9,
                {"図形\nサイズ=10", "標準描画",
                    "lim\nexpr=(function() local t = {} for i = 1, 10 do t[i] = t end return t end)()"})
            + controlled(5, 5, "debug_print('after') obj.ox = 20"),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("value too large to pass to the script"), std::string::npos) << log;
    EXPECT_EQ(log.find("unknown exception"), std::string::npos) << log;
    EXPECT_GE(occurrences(log, "lim ran"), 1) << log;
    EXPECT_NE(log.find("after"), std::string::npos) << log;
    const QImage image = frame(0);
    EXPECT_NEAR(inkX(image.copy(42, 0, 22, 64)) + 42, 52 - 0.5, 1.0);
}

// Library calls that would loop for minutes inside one C call, where no time limit reaches:
// an insert far below the table's start, a count given as text to repeat nothing, a huge
// unpack range (Lua 5.1 faults on it). Each is refused or done at once, on both engines.
TEST_F(ScriptLimitProgramTest, LibraryCallsThatLoopInsideCAreBoundedBeforeTheyStart)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "500");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    TrustedScripts scripts(run);
    scripts.add("lim.anm", "--value@v:expr,0\r\ndebug_print('lim ' .. tostring(v))\r\n");
    const std::string calls[] = {
        "table.insert({1}, -2147483647, 1)",
        "string.rep('', '2147483647')",
        "select('#', unpack({}, 0, 2147483647))",
    };
    std::string project = TestSupport::sceneHeader(64, 64);
    int index = 0;
    for (const std::string& call : calls) {
        project += controlled(index, index, "debug_print('jit ' .. #tostring(" + call + "))");
        ++index;
        project += TestSupport::object(index, index, 0, 9,
            {"図形\nサイズ=10", "標準描画", "lim\nexpr=#tostring(" + call + ")"});
        ++index;
    }
    render(project + controlled(index, index, "debug_print('after') obj.ox = 20"), 0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_GE(occurrences(log, "position out of bounds"), 2) << log;
    EXPECT_NE(log.find("jit 0"), std::string::npos) << log;
    EXPECT_NE(log.find("lim 0"), std::string::npos) << log;
    EXPECT_GE(occurrences(log, "too many results to unpack"), 2) << log;
    EXPECT_EQ(log.find("structured exception"), std::string::npos) << log;
    EXPECT_NEAR(inkX(frame(0).copy(42, 0, 22, 64)) + 42, 52 - 0.5, 1.0);
}

// Output and log lines of project Lua: print keeps at most 64 KiB of a run, the log at most
// 256 lines of a run (each said once), and the log file stops at its size limit with a note.
TEST_F(ScriptLimitProgramTest, ProjectLuaCannotFillTheDiskWithOutputOrLogLines)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "2000");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\nMaxFileSizeMB=1\r\n");
    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0, "for i = 1, 2000 do print(string.rep('p', 999)) end")
            + controlled(1, 1,
                "for i = 1, 2000 do pcall(obj.load, 'nothing') pcall(obj.load, 'image', '/nonexistent/none.png') end")
            + controlled(2, 2, "for i = 1, 2000 do debug_print(string.rep('d', 900)) end"),
        0, 9);
    const std::string output = run.standardOutput();
    EXPECT_LE(occurrences(output, std::string(999, 'p')), 20 * 66) << output.size();
    EXPECT_GT(occurrences(output, std::string(999, 'p')), 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("output of a script run past 65536 bytes dropped"), std::string::npos);
    EXPECT_NE(log.find("further log lines of this run dropped"), std::string::npos);
    EXPECT_NE(log.find("log file reached 1 MB: later lines are not written to it"), std::string::npos);
    EXPECT_LE(log.size(), (size_t(1) << 20) + 1024);
}

// Text blocks of a project run restricted and still show the date and time: os.date (with
// its format checked), os.time and os.clock are there, the rest of os is not.
TEST_F(ScriptLimitProgramTest, ProjectLuaHasTheClockButNothingElseOfOs)
{
    run.environment.insert("TZ", "UTC");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string text = "<?debug_print('date ' .. os.date('!%Y-%m-%d %Ey', 86400 * 365) .. ' '"
                             " .. os.time({year = 2000, month = 1, day = 1, hour = 0}) .. ' ' .. os.date('*t', 0).year"
                             " .. ' ' .. type(os.clock()) .. ' ' .. tostring(os.execute) .. ' ' .. tostring(os.getenv))"
                             " debug_print(select(2, pcall(os.date, '%Q')))"
                             " debug_print(select(2, pcall(os.time, {year = 1e300, month = 1, day = 1})))?>A";
    render(TestSupport::sceneHeader(64, 64) + TestSupport::object(0, 0, 0, 9, {"テキスト\nテキスト=" + text, "標準描画"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("date 1971-01-01 71 946684800 1970 number nil nil"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid conversion specifier '%Q'"), std::string::npos) << log;
    EXPECT_NE(log.find("field 'year' is out-of-bound"), std::string::npos) << log;
}
