// Projects that attack the program through their Lua, rendered by tarvok2-render: scripts
// that never end however they catch the time limit (pcall, xpcall, coroutines; on LuaJIT,
// and on Lua 5.1 as project values of a trusted script), a pattern that backtracks for
// ever, memory without end and nested gsub callbacks. Every one ends with its limit's error
// and the render goes on: the frames are written and the object after them moves as its
// script says. All project Lua of a frame shares one time limit, and a script that used it
// up is not run again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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
        0, 9);

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    // Five runs of the script-control filter (LuaJIT) and the three values of lim (Lua 5.1)
    // each end with the time limit's error, one frame after the other, since each uses up
    // its frame's time; lim's own lines say so too.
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
    // Once every endless script has had its frame, the ten figures cover one another in the
    // middle; the last one stands 20 pixels right of them.
    const QImage image = frame(9);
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

// The lines the host writes for a run count against the run's 256 too, also those written
// on another thread for it: a picture that cannot be read is reported by the image cache's
// worker, once per file, so a loop over 2,000 names that do not exist wrote 2,000 ERROR lines.
TEST_F(ScriptLimitProgramTest, TheHostsLinesForARunCountAgainstItsLogLines)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0,
                "for i = 1, 2000 do pcall(obj.load, 'image', '/nonexistent/picture' .. i .. '.png') end "
                "debug_print('loop done')"),
        0, 0);
    // The program may run the frame's script more than once (the preview's first frame, then
    // the render): each run writes at most 256 lines and says once that it dropped the rest.
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    const int runs = occurrences(log, "further log lines of this run dropped");
    EXPECT_GE(runs, 1) << log.size();
    EXPECT_LE(occurrences(log, "/nonexistent/picture"), 256 * runs) << log.size();
}

// Laying out a text of millions of characters takes most of a minute inside the one call
// of obj.load, where the run's hook does not reach (8 million characters: 40 seconds past a
// limit of half a second): the layout stops at the run's time limit itself.
TEST_F(ScriptLimitProgramTest, ALongTextStopsAtTheRunsTimeLimit)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "500");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const auto started = std::chrono::steady_clock::now();
    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0, "obj.load('text', ('a'):rep(8000000)) debug_print('text ' .. 'loaded')")
            + controlled(1, 1, "debug_print('after') obj.ox = 20"),
        0, 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    // Two seconds when the layout stops in time; the bound is wide for a busy machine.
    EXPECT_LT(seconds, 15.0) << log;
    EXPECT_NE(log.find("script time limit exceeded"), std::string::npos) << log;
    EXPECT_EQ(log.find("text loaded"), std::string::npos) << log;
    EXPECT_NEAR(inkX(frame(1).copy(42, 0, 22, 64)) + 42, 52 - 0.5, 1.0);
}

// Text blocks of a project run restricted and still show the date and time: os.date (with
// its format checked), os.time and os.clock are there, the rest of os is not. The
// script-control filter's state has no os at all, in the same render.
TEST_F(ScriptLimitProgramTest, ProjectLuaHasTheClockButNothingElseOfOs)
{
    run.environment.insert("TZ", "UTC");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string text = "<?debug_print('date ' .. os.date('!%Y-%m-%d %Ey', 86400 * 365) .. ' '"
                             " .. os.time({year = 2000, month = 1, day = 1, hour = 0}) .. ' ' .. os.date('*t', 0).year"
                             " .. ' ' .. type(os.clock()) .. ' ' .. tostring(os.execute) .. ' ' .. tostring(os.getenv))"
                             " debug_print(select(2, pcall(os.date, '%Q')))"
                             " debug_print(select(2, pcall(os.time, {year = 1e300, month = 1, day = 1})))?>A";
    render(TestSupport::sceneHeader(64, 64) + TestSupport::object(0, 0, 0, 9, {"テキスト\nテキスト=" + text, "標準描画"})
            + controlled(1, 1, "debug_print('control os ' .. type(os) .. ' ' .. type(math.sin))"),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("date 1971-01-01 71 946684800 1970 number nil nil"), std::string::npos) << log;
    EXPECT_NE(log.find("control os nil function"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid conversion specifier '%Q'"), std::string::npos) << log;
    EXPECT_NE(log.find("field 'year' is out-of-bound"), std::string::npos) << log;
}

// Three endless script-control filters and a text with three endless script blocks: each
// frame pays at most one limit, each endless script is stopped once for the rest of the
// render and named in the log, and the objects after them go on. Without the frame's
// budget every frame would cost six limits (30 frames: three minutes).
TEST_F(ScriptLimitProgramTest, EndlessProjectLuaCostsAFrameOneLimitOnce)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "1000");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    auto endless = [](int block) { return "local n" + std::to_string(block) + " = 0 while true do end"; };
    const auto started = std::chrono::steady_clock::now();
    render(TestSupport::sceneHeader(64, 64)
            + controlled(0, 0, endless(0)) + controlled(1, 1, endless(1)) + controlled(2, 2, endless(2))
            + TestSupport::object(3, 3, 0, 29,
                {"テキスト\nサイズ=10\nテキスト=<?" + endless(3) + "?>A<?" + endless(4) + "?>B<?" + endless(5) + "?>",
                    "標準描画\nX=-20.0"})
            + TestSupport::object(4, 4, 0, 29,
                {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=debug_print('tail ' .. obj.frame) obj.ox = 20"}),
        0, 29);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_LT(seconds, 25.0) << log;
    EXPECT_EQ(occurrences(log, "script stopped for the rest of the render: it used up the frame's script time"), 6)
        << log;
    for (int block = 0; block < 6; ++block)
        EXPECT_NE(log.find("script time [" + endless(block) + "]"), std::string::npos) << block << log;
    EXPECT_NE(log.find("tail 29"), std::string::npos) << log;
    EXPECT_NEAR(inkX(frame(29).copy(42, 0, 22, 64)) + 42, 52 - 0.5, 1.0);
}

// A script stopped for using up its time is stopped for the rest of that playback only: the
// next playback runs it again and names it again, once. Played twice, each endless script
// is named once per playback.
TEST_F(ScriptLimitProgramTest, AScriptStoppedInOnePlaybackRunsAgainInTheNext)
{
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "300");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // Three seconds of playback; the text comes in half way.
    const std::string project = TestSupport::sceneHeader(64, 64)
        + TestSupport::object(0, 0, 0, 89,
            {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=local a = 0 while true do end"})
        + TestSupport::object(1, 1, 45, 89,
            {"テキスト\nサイズ=10\nテキスト=<?local b = 0 while true do end?>A", "標準描画"});
    const std::filesystem::path path = run.root / "scene.tvp2";
    run.writeFile(path, project);
    run.startTool(TARVOK2_RENDER_BINARY, {QString::fromStdString(path.string()),
        QString::fromStdString((run.root / "out").string()), "--play", "--play"});
    ASSERT_TRUE(run.waitForExit(240000)) << run.standardError();
    ASSERT_EQ(run.exitCode(), 0) << run.standardError();
    EXPECT_EQ(occurrences(run.standardOutput(), "play: "), 2) << run.standardOutput();
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    // Each playback names each script, the second one too. The frame shown when the first
    // frame is set before a playback is a render of its own and may name it as well.
    const size_t firstEnd = log.find("playback 1 ended"), secondEnd = log.find("playback 2 ended");
    ASSERT_NE(firstEnd, std::string::npos) << log;
    ASSERT_NE(secondEnd, std::string::npos) << log;
    for (const char* script : {"local a = 0 while true do end", "local b = 0 while true do end"}) {
        const std::string named = std::string("script time [") + script + "]";
        const size_t first = log.find(named), last = log.rfind(named);
        EXPECT_LT(first, firstEnd) << script << log;
        EXPECT_GT(last, firstEnd) << script << log;
        EXPECT_LT(last, secondEnd) << script << log;
        EXPECT_LE(occurrences(log, named), 4) << script << log;
    }
}

// What the host builds for project Lua counts against the state's memory budget and is
// refused before it is built: a pixel block of a large object (with the read-back beside
// it), a gsub result that repeats a 4 MiB match 256 times, and a value that holds one
// table 48 times on each of four levels, copied into a trusted script. Each ends with
// "not enough memory" and the program stays small; without the checks they take gigabytes.
TEST_F(ScriptLimitProgramTest, WhatTheHostBuildsForProjectLuaCountsAgainstItsMemory)
{
    run.environment.insert("TARVOK2_SCRIPT_MEMORY_LIMIT_MB", "16");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    TrustedScripts scripts(run);
    scripts.add("take.anm", "--value@v:value,0\r\ndebug_print('take ran')\r\n");
    const std::string nested = "(function() local t = {} for i = 1, 48 do t[i] = i end for level = 1, 3 do local u = "
                               "{} for i = 1, 48 do u[i] = t end t = u end return t end)()";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 0,
                {"図形\nサイズ=2048", "標準描画",
                    "スクリプト制御\nスクリプト=for i = 1, 40 do obj.getpixeldata('object') end debug_print('pix' .. "
                    "'els taken')"})
            + controlled(1, 1,
                "local s = string.rep('x', 4194304) local r = string.gsub(s, '.+', string.rep('%0', 256)) "
                "debug_print('gs' .. 'ub ' .. #r)")
            + TestSupport::object(2, 2, 0, 0, {"図形\nサイズ=10", "標準描画", "take\nvalue=" + nested}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_GE(occurrences(log, "not enough memory"), 3) << log;
    for (const char* reached : {"pixels taken", "gsub ", "take ran"})
        EXPECT_EQ(log.find(reached), std::string::npos) << reached << log;
    EXPECT_LT(TestSupport::peakChildMiB(), 900.0);
}

// A fault inside the library during project Lua gives that run's state up, and its memory
// with it: six frames that each fill 100 MiB and then fault leave the program as small as
// one. The render goes on, and the engine still runs the next frame's scripts.
TEST_F(ScriptLimitProgramTest, AStateGivenUpAfterAFaultFreesItsMemory)
{
    namespace fs = std::filesystem;
    const fs::path libraries = run.root / "lua";
    fs::create_directories(libraries);
    fs::create_symlink(TARVOK2_FAULTING_LUAJIT, libraries / "libluajit-5.1.so.2");
    run.environment.insert("TARVOK2_LUA_FOLDERS", QString::fromStdString(libraries.string()));
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 5,
                {"図形\nサイズ=10", "標準描画",
                    "スクリプト制御\nスクリプト=debug_print('frame ' .. obj.frame) big = {string.rep('a', 50 * 2^20), "
                    "string.rep('b', 50 * 2^20)} fault_now = true"}),
        0, 5);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_GE(occurrences(log, "lua.pcall() structured exception"), 6) << log;
    EXPECT_NE(log.find("frame 5"), std::string::npos) << log;
    EXPECT_LT(TestSupport::peakChildMiB(), 500.0);
}
