// The engines: libraries, pool and restricted states, the error path and the global
// functions, through real runs of both Lua libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <unistd.h>

#include "ScriptTestSupport.h"
#include "script/LuaBase.h"
#include "script/LuaInstance.h"
#include "script/LuaModule.h"
#include "script/LuaSandbox.h"

using namespace ScriptTest;

namespace {

class ScriptEngineTest : public ::testing::TestWithParam<const char*> {
protected:
    std::optional<std::string> key() const { return std::string(GetParam()); }
    LogCapture log;
    Engines engines;
    Stage stage;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "|";
    return text;
}

} // namespace

TEST_P(ScriptEngineTest, GlobalFunctionsGiveTheirDocumentedValues)
{
    stage.run(R"(
debug_print(OR(-1,0).." "..AND(-1,255).." "..XOR(1,1).." "..SHIFT(1,31).." "..SHIFT(-8,-1).." "..SHIFT(1,32))
debug_print(RGB(300,-5,16).." "..HSV(120,100,100))
debug_print(rand(1,6,-5,10).." "..rand(6,1,-5,10))
debug_print(string.format("%.16g", rand1(-5,10)))
local r, g, b = RGB(0xFF8000)
debug_print(r.." "..g.." "..b.." "..OR(0x80000000,0).." "..SHIFT(0x40000000,1).." "..SHIFT(-1,-1))
debug_print(string.format("%.3f %.3f", obj.interpolation(0.5, 0, 1, 2, 3), obj.interpolation(0.3, 0, 1, 1, 2)))
local x0, y0, x1, y1 = rotation(1, 0, 0, 1, -1, 0, 0, -1, 2, 90)
local function r(v) return math.floor(v * 1000 + 0.5) / 1000 + 0 end
debug_print(r(x0).." "..r(y0).." "..r(x1).." "..r(y1).." "..select('#', rotation(1,2,3)))
debug_print(tostring(rand(-9223372036854775807, 9223372036854775807, 3, 4) ~= nil))
)", 0, key());
    EXPECT_EQ(joined(log.scriptLines()),
        "4294967295 255 0 -2147483648 -4 1|16711696 65280|4 4|0.5631049971561879|255 128 0 2147483648 "
        "-2147483648 -1|1.500 1.000|0 2 -2 0 0|true|");
}

TEST_P(ScriptEngineTest, RunErrorsLogTheMessageWithTheLinesAroundIt)
{
    std::string text;
    for (int line = 1; line <= 20; ++line)
        text += line == 12 ? "error(\"boom\")\n" : "local v" + std::to_string(line) + " = " + std::to_string(line) + "\n";
    stage.run(text, 0, key());
    std::vector<std::string> lines = log.scriptLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "boom\r\n> local v11 = 11\r\n> error(\"boom\")\r\n> local v13 = 13");

    stage.run("error(\"boom\", 0)", 0, key());
    EXPECT_EQ(log.scriptLines(), std::vector<std::string>{"boom"});
    // An error value that is not text still ends the run with a text.
    stage.run("error({})", 0, key());
    EXPECT_EQ(log.scriptLines(), std::vector<std::string>{"(error object is a table value)"});
}

TEST_P(ScriptEngineTest, ProjectLuaRunsRestrictedAndScriptFilesInPoolStates)
{
    const std::string probe = "debug_print(type(io)..' '..type(os)..' '..type(require)..' '..type(package)..' '.."
                              "type(math.sin)..' '..type(obj.rand)..' '..type(dofile)..' '..type(loadfile))";
    stage.run(probe, 0, key(), false);
    stage.run(probe, 0, key(), true);
    EXPECT_EQ(joined(log.scriptLines()),
        "nil table nil nil function function nil nil|table table function table function function function function|");

    // Bytecode never loads in a restricted state, by either loader.
    stage.run("local f = string.dump(function() return 1 end)\n"
              "debug_print(tostring(loadstring(f))..' '..tostring(load(function() local p = f; f = nil; return p end))"
              "..' '..tostring(loadstring('return 5')()))",
        0, key(), false);
    EXPECT_EQ(joined(log.scriptLines()), "nil nil 5|");

    // Globals left by a trusted script are seen by the next one at the same level; a
    // restricted run starts clean and leaves nothing behind.
    stage.run("kept = 7", 0, key(), true);
    stage.run("debug_print(tostring(kept)); left = 1", 0, key(), true);
    stage.run("debug_print(tostring(kept)..' '..tostring(left)); gone = 1", 0, key(), false);
    stage.run("debug_print(tostring(gone))", 0, key(), false);
    EXPECT_EQ(joined(log.scriptLines()), "7|nil nil|nil|");
}

// A pool state keeps what it compiled: a text run again behaves as the first time (its
// errors too, with their lines), many different texts go on running past what the state
// keeps, and the one the state keeps is still the text's own.
TEST_P(ScriptEngineTest, RepeatedTrustedTextsRunAsTheFirstTime)
{
    for (int i = 0; i < 3; ++i)
        stage.run("count = (count or 0) + 1; obj.ox = obj.ox + 1; debug_print(count)", 0, key(), true);
    EXPECT_EQ(joined(log.scriptLines()), "1|2|3|");
    for (int i = 0; i < 2; ++i)
        stage.run("local a = 1\nerror(\"again\")", 0, key(), true);
    EXPECT_EQ(joined(log.scriptLines()), "again\r\n> local a = 1\r\n> error(\"again\")|"
        "again\r\n> local a = 1\r\n> error(\"again\")|");
    std::string expected;
    for (int i = 0; i < 150; ++i) {
        stage.run("debug_print(" + std::to_string(i) + ")", 0, key(), true);
        expected += std::to_string(i) + "|";
    }
    stage.run("debug_print(7)", 0, key(), true);
    stage.run("debug_print(149)", 0, key(), true);
    EXPECT_EQ(joined(log.scriptLines()), expected + "7|149|");
}

TEST_P(ScriptEngineTest, ThePoolHoldsFourNestedRuns)
{
    auto engine = std::dynamic_pointer_cast<Plugin::LuaBase>(Plugin::ScriptService::get()->findScriptPlugin(key()));
    ASSERT_TRUE(engine);
    std::vector<std::unique_ptr<Plugin::ScriptPluginInstance>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(engine->createEffectInstance(*stage.script, &stage.section, Effect::ScriptOrigin::kTrustedFile));
    EXPECT_EQ(engine->level, 4);
    try {
        engine->createEffectInstance(*stage.script, &stage.section, Effect::ScriptOrigin::kTrustedFile);
        ADD_FAILURE() << "a fifth nested run was made";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("lua recursive call limit exceeded."), std::string::npos);
    }
    // A restricted run does not take a level.
    runs.push_back(engine->createEffectInstance(*stage.script, &stage.section, Effect::ScriptOrigin::kProject));
    runs.clear();
    EXPECT_EQ(engine->level, 0);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ScriptEngineTest, ::testing::Values("lua", "luaJIT"));

TEST(ScriptServiceTest, KeysCompareExactlyAndTheDefaultIsLuaJit)
{
    Engines engines;
    auto* service = Plugin::ScriptService::get();
    EXPECT_EQ(service->findScriptPlugin(std::nullopt)->name, u"LuaJIT2.1");
    EXPECT_EQ(service->findScriptPlugin(std::string("lua"))->name, u"Lua5.1.4");
    try {
        service->findScriptPlugin(std::string("LuaJIT"));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not found script plugin."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("LuaJIT"), std::string::npos);
    }
}

TEST(ScriptServiceTest, AMissingLibraryFailsOnlyItsOwnRuns)
{
    LogCapture log;
    Engines engines;
    Stage stage;
    // Only the Lua 5.1 library can be found.
    const std::string folder = ::testing::TempDir() + "/lua-only";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/liblua5.1.so.0");
    std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/liblua5.1.so.0", folder + "/liblua5.1.so.0");
    Plugin::LuaModule::setSearchFolders({folder});
    stage.run("debug_print('jit')", 0, std::nullopt);
    stage.run("debug_print('plain')", 0, std::string("lua"));
    Plugin::LuaModule::setSearchFolders({});
    const LogCapture::Split lines = log.split();
    const std::string& warnings = lines.warnings;
    const std::vector<std::string>& script = lines.script;
    EXPECT_NE(warnings.find("LoadLibrary() failed"), std::string::npos) << warnings;
    EXPECT_EQ(script, std::vector<std::string>{"plain"});
}

TEST(ScriptServiceTest, AMissingFunctionReleasesTheLibrary)
{
    LogCapture log;
    Plugin::LuaModule module;
    // A library that is no Lua at all.
    const std::string folder = ::testing::TempDir() + "/lua-none";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/liblua5.1.so.0");
    std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/libz.so.1", folder + "/liblua5.1.so.0");
    Plugin::LuaModule::setSearchFolders({folder});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            module.loadModule("liblua5.1.so.0");
            ADD_FAILURE();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("GetProcAddress"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(module.isLoaded());
        EXPECT_EQ(module.lua_call, nullptr);
        EXPECT_EQ(module.luaL_checknumber, nullptr);
    }
    Plugin::LuaModule::setSearchFolders({});
}

TEST(ScriptErrorTextTest, LinesAreTakenFromTheChunk)
{
    const std::string chunk = "a\r\nb\rc\nd\ne";
    EXPECT_EQ(Plugin::LuaInstance::formatScriptError("[string \"x\"]:1: bad", chunk), u"bad\r\n> a\r\n> b\r\n> c");
    EXPECT_EQ(Plugin::LuaInstance::formatScriptError("[string \"x\"]:4: bad", chunk), u"bad\r\n> c\r\n> d\r\n> e");
    EXPECT_EQ(Plugin::LuaInstance::formatScriptError("plain text", chunk), u"plain text");
    EXPECT_EQ(Plugin::LuaInstance::formatScriptError("[string \"x\"]:q: bad", chunk), u"[string \"x\"]:q: bad");
}

TEST_P(ScriptEngineTest, AScriptThatReplacesItsTablesEndsCleanly)
{
    // A replaced package table is left alone; the run goes on.
    stage.run("package = 5", 0, key(), true);
    stage.run("debug_print(type(package))", 0, key(), true);
    EXPECT_EQ(log.scriptLines(), std::vector<std::string>{"number"});
    // Without its obj table a state cannot run effect scripts any more: each run says so.
    stage.run("obj = nil", 0, key(), true);
    stage.run("debug_print('never')", 0, key(), true);
    std::string warnings;
    for (const LogLine& line : log.take())
        warnings += line.type + ":" + line.text + "|";
    EXPECT_NE(warnings.find("obj table not defined"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("never"), std::string::npos) << warnings;
}

TEST(ScriptThreadTest, RunsOfTheTwoEnginesOnTwoThreadsKeepTheirOwnRun)
{
    LogCapture log;
    Engines engines;
    // Each thread's script calls back into the program many times while the other runs;
    // every call must find its own run (its own message text).
    std::latch bothMade(2);
    auto work = [&bothMade](const char* key, const char* word, std::u16string& out) {
        Stage stage;
        stage.script->setText(std::string("for i = 1, 200000 do mes('") + word + "') end", std::string(key), true);
        stage.section = Render::RenderSection(&stage.scene, 0);
        stage.section.setObject(stage.object);
        auto instance = stage.script->resource->engine->createEffectInstance(*stage.script, &stage.section);
        instance->source = stage.script->resource.get();
        // Both runs exist before either script starts.
        bothMade.arrive_and_wait();
        instance->executeEffect(stage.script->resource->text);
        out = instance->message;
    };
    std::u16string a, b;
    std::thread first([&] { work("lua", "a", a); });
    std::thread second([&] { work("luaJIT", "b", b); });
    first.join();
    second.join();
    EXPECT_EQ(a, std::u16string(200000, u'a'));
    EXPECT_EQ(b, std::u16string(200000, u'b'));
}

TEST_P(ScriptEngineTest, ProjectLuaThatNeverEndsIsStopped)
{
    Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(200));
    stage.run("local n = 0 while true do n = n + 1 end", 0, key(), false);
    stage.run("local t = {} for i = 1, 10 do t[i] = i end debug_print(#t)", 0, key(), false);
    Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(10000));
    const std::vector<std::string> lines = log.scriptLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("script time limit exceeded"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "10");
}

TEST(ScriptFaultTest, AFaultStopsOnlyItsEngineForTheSession)
{
    LogCapture log;
    Engines engines;
    Stage stage;
    // A trusted script may reach native memory through LuaJIT's ffi; reading address 0 faults.
    stage.run("local ffi = require('ffi') debug_print(tostring(ffi.cast('int*', 0)[0]))", 0, std::nullopt, true);
    stage.run("debug_print('again')", 0, std::nullopt, true);
    stage.run("debug_print('plain')", 0, std::string("lua"), true);
    const LogCapture::Split lines = log.split();
    const std::string& warnings = lines.warnings;
    const std::vector<std::string>& script = lines.script;
    EXPECT_NE(warnings.find("lua.pcall() structured exception"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("script engine stopped after a fault."), std::string::npos) << warnings;
    EXPECT_EQ(script, std::vector<std::string>{"plain"});
}

// The host fills obj's fields past any metatable a script gave it: a refusing __newindex
// does not reach the next run.
TEST_P(ScriptEngineTest, AnObjTableThatRefusesFieldsEndsTheRunNotTheProgram)
{
    stage.run("setmetatable(obj, {__newindex = function() error('refused') end}) obj.w = nil", 0, key(), true);
    stage.run("debug_print('ran '..type(obj.w))", 0, key(), true);
    const LogCapture::Split lines = log.split();
    ASSERT_FALSE(lines.script.empty()) << lines.warnings;
    EXPECT_EQ(lines.script.back(), "ran number");
}

// Project Lua that tries to outrun its limits: loops that catch the time limit's error with
// pcall, xpcall (with a handler that never returns), coroutines and deep recursion, a pattern
// that backtracks for ever, memory without end. Each run ends with its limit's error and the
// engine runs the next script.
TEST_P(ScriptEngineTest, ProjectLuaCannotOutrunItsLimits)
{
    struct Limits {
        ~Limits()
        {
            Plugin::LuaInstance::setRestrictedTimeLimit(Plugin::LuaInstance::kTimeLimit);
            Plugin::LuaSandbox::setMemoryBudget(Plugin::LuaSandbox::kMemoryBudget);
        }
    } restore;
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"while true do pcall(function() while true do end end) end", "script time limit exceeded"},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end",
            "script time limit exceeded"},
        {"while true do xpcall(function() error('x') end, function() while true do end end) end",
            "script time limit exceeded"},
        {"while true do local co = coroutine.create(function() while true do pcall(function() while true do end "
         "end) end end) coroutine.resume(co) end",
            "script time limit exceeded"},
        {"local co = coroutine.wrap(function() while true do end end) while true do pcall(co) end",
            "script time limit exceeded"},
        {"local function f() pcall(f) while true do pcall(f) end end f()", "script time limit exceeded"},
        {"string.find(string.rep('a', 4000), '.-.-.-.-.-.-.-.-b')", "script time limit exceeded"},
        {"while true do pcall(string.gsub, string.rep('a', 4000), '.-.-.-.-.-.-.-.-b', '') end",
            "script time limit exceeded"},
        {"local t, s = {}, string.rep('x', 1048576) while true do t[#t + 1] = s .. #t end", "not enough memory"},
        {"local s = string.rep('ab', 1e8)", "not enough memory"},
    };
    Plugin::LuaSandbox::setMemoryBudget(size_t(8) << 20);
    for (const auto& c : cases) {
        // Memory runs out long before a generous limit; the loops need a short one.
        const bool memory = std::string(c.error) == "not enough memory";
        Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(memory ? 60000 : 300));
        stage.run(c.script, 0, key(), false);
        const std::vector<std::string> lines = log.scriptLines();
        ASSERT_FALSE(lines.empty()) << c.script;
        EXPECT_NE(lines.front().find(c.error), std::string::npos) << c.script << "\n" << lines.front();
    }
    stage.run("debug_print(tostring(newproxy) .. ' ' .. #string.rep('', 2^31 - 1) .. ' ' .. "
              "string.gsub('abc', '%w', function(c) return (string.gsub(c, '.', function(d) return d:upper() end)) end))",
        0, key(), false);
    EXPECT_EQ(log.scriptLines(), std::vector<std::string>{"nil 0 ABC"});
}

// A restricted state is made and closed for every run of project Lua (a script filter runs
// once a frame): closing it gives all its memory back, the engine's own arenas included.
TEST_P(ScriptEngineTest, RestrictedRunsGiveTheirMemoryBack)
{
    const auto residentMegabytes = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    };
    const std::string text = "local t = {} for i = 1, 100 do t[i] = i end obj.ox = #t";
    for (int i = 0; i < 50; ++i)
        stage.run(text, 0, key(), false);
    const double before = residentMegabytes();
    for (int i = 0; i < 2000; ++i)
        stage.run(text, 0, key(), false);
    // Each state takes well over 64 KiB while it lives: 2000 of them kept would be 120 MiB.
    EXPECT_LT(residentMegabytes() - before, 24.0);
    EXPECT_TRUE(log.scriptLines().empty());
}

// The pattern functions of project Lua give what the library's own give, errors included.
TEST_P(ScriptEngineTest, ProjectLuaPatternsMatchTheLibrarys)
{
    const std::string script = R"(
local function show(...)
  local t = {}
  for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
  return table.concat(t, ',')
end
local function words(s, p) local t = {} for a, b in string.gmatch(s, p) do t[#t + 1] = a .. (b or '') end return table.concat(t, '|') end
debug_print(show(string.find('hello world', 'o w')))
debug_print(show(string.find('hello world', 'l+')))
debug_print(show(string.find('a.b', '.', 1, true)))
debug_print(show(string.find('hello', 'l', -2)))
debug_print(show(string.find('hello', '')))
debug_print(show(string.find('hello', 'xyz')))
debug_print(show(string.match('key = value', '(%w+)%s*=%s*(%w+)')))
debug_print(show(string.match('  trim  ', '^%s*(.-)%s*$')))
debug_print(show(string.match('f(a(b)c)d', '%b()')))
debug_print(show(string.match('THE (quick) fox', '%f[%a]%a+', 5)))
debug_print(show(string.match('hello', '()ll()')))
debug_print(show(string.match('abab', '(ab)%1')))
debug_print(show(string.match('x = [[a]]', '%[(%[?)(.-)%]%1%]')))
debug_print(show(string.match('A1 b2', '[%u%d]+')))
debug_print(show(string.match('price: $12', '[^%d]*(%d+)$')))
debug_print(show(('x'):rep(3):match('^(x-)(x*)$')))
debug_print(show(string.gsub('hello world', 'o', '0')))
debug_print(show(string.gsub('hello world', '(%w+)', '<%1>')))
debug_print(show(string.gsub('abc', '%w', '%0%0%%')))
debug_print(show(string.gsub('hello', '', '-')))
debug_print(show(string.gsub('abc', '%w', {b = 'B', c = false})))
debug_print(show(string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return c:upper() end)))
debug_print(show(string.gsub('hello world', 'l', 'L', 2)))
debug_print(show(string.gsub('abc', '^a', 'A')))
debug_print(show(string.gsub('a b c', '%s', 1)))
debug_print(words('one two  three', '%a+'))
debug_print(words('a=1, b=2', '(%w+)=(%w+)'))
debug_print(words('abc', ''))
debug_print(show(pcall(string.find, 'abc', '[a')))
debug_print(show((pcall(string.find, 'abc', '%'))))
debug_print(show((pcall(string.gsub, 'abc', '(a)', '%2'))))
debug_print(show((pcall(string.match, 'abc', '(()'))))
debug_print(show((pcall(string.gsub, 'abc', 'a', true))))
)";
    stage.run(script, 0, key(), true);
    const std::vector<std::string> native = log.scriptLines();
    stage.run(script, 0, key(), false);
    const std::vector<std::string> restricted = log.scriptLines();
    ASSERT_EQ(native.size(), 33u);
    EXPECT_EQ(restricted, native);
}
