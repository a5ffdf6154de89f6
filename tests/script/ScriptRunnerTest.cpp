// Script filters run by the filter runner (tarvok2-filter) with a data folder's scripts, as
// a user's chain would run them: what they log and what they do to the placement.
#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

#include "TrustedScripts.h"
#include "system/FilesTestSupport.h"

// POSIX leaves the declaration of environ to the program. runFilter copies its entries to build
// the child's environment.
extern char** environ;

namespace {

// What one run of the tool left behind. The status stays -1 unless the child was started and
// exited by itself.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Output goes to files rather than pipes, so the child cannot block on a full pipe while the
// parent sits in waitpid.
ToolRun runFilter(const std::vector<std::string>& args, const std::string& folder, const char* lang)
{
    // The tool's path is argv[0] and, as pointers[0], also the path given to posix_spawn, which
    // does no PATH search.
    std::vector<std::string> argv{TARVOK2_FILTER_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers lead into the strings of argv, so the loop goes by reference and argv must not
    // change until the spawn is done. The same holds for environment and envp below.
    for (auto& a : argv)
        pointers.push_back(a.data());
    // posix_spawn finds the end of both arrays by their null pointer.
    pointers.push_back(nullptr);
    std::vector<std::string> environment;
    // LC_ variables take precedence over LANG, so an inherited LC_ALL would hide the locale under
    // test. The other variables pass through, which is how a test hands the child a setting made
    // with setenv.
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("LANG=") && !std::string_view(*e).starts_with("LC_"))
            environment.emplace_back(*e);
    environment.push_back(std::string("LANG=") + lang);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are the child's stdout and stderr. O_TRUNC keeps the bytes of an earlier
    // run in the same folder out of this result.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno; with anything but 0 there is
    // no child to wait for.
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, so the tests' check for status 0 catches a crash as
        // well as an error exit.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = FilesTest::readBytes(outPath);
    run.err = FilesTest::readBytes(errPath);
    return run;
}

// The parameter is the LANG value the tool runs under, so each test body runs once per locale.
class ScriptRunnerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        folder = FilesTest::makeTempFolder();
        // The fx subfolder holds Shift.anm2, which the chain still names as plain "Shift".
        std::filesystem::create_directories(folder + "/data/user/Script/fx");
        QImage image(4, 4, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a picture
        // that was not saved.
        ASSERT_TRUE(image.save(QString::fromStdString(folder + "/in.png")));
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ToolRun run(const std::string& chain)
    {
        FilesTest::writeBytes(folder + "/chain.ini", chain);
        return runFilter({folder + "/in.png", folder + "/out.png", folder + "/chain.ini", "--data", folder + "/data",
                             "--frame", "10"},
            folder, GetParam());
    }
    std::string folder;
};

} // namespace

TEST_P(ScriptRunnerTest, ScriptControlAndAnimationScriptsRunWithTheirOwnLibraries)
{
    // The track's default is 10 and the chain sets 25, so x=25 in the output shows that the
    // chain's value reached obj.track0.
    FilesTest::writeBytes(folder + "/data/user/Script/fx/Shift.anm2",
        "--track0:量,0,100,10\n"
        "debug_print(type(io)..' '..type(os)..' '..type(require)..' '..type(package)..' '..type(math.sin)..' '"
        "..type(obj.load))\n"
        "debug_print('jit '..type(jit))\n"
        "obj.ox = obj.ox + obj.track0\n");
    FilesTest::writeBytes(folder + "/data/user/Script/Legacy.anm", "debug_print('legacy jit '..type(jit))\n");
    FilesTest::writeBytes(folder + "/data/user/Script/Chosen.anm2", "--script:lua\ndebug_print('chosen jit '..type(jit))\n");
    // In the chain file a script is a single value, so its line breaks are written as a backslash
    // and an n; the script files above hold real newlines. RGB limits its parts to 0..255:
    // (300,-5,16) becomes 255,0,16, which is 255*65536+16 = 16711696. The two obj.effect calls try
    // an unknown effect and a parameter name without a value.
    const std::string probe =
        "debug_print(OR(-1,0)..' '..AND(-1,255)..' '..XOR(1,1)..' '..SHIFT(1,31)..' '..SHIFT(-8,-1)..' '..SHIFT(1,32))\\n"
        "debug_print(RGB(300,-5,16)..' '..HSV(120,100,100))\\n"
        "debug_print(rand(1,6,-5,10)..' '..rand(6,1,-5,10))\\n"
        "debug_print(string.format('%.16g', rand1(-5,10)))\\n"
        "debug_print(type(io)..' '..type(os)..' '..type(require)..' '..type(package)..' '..type(math.sin)..' '"
        "..type(obj.load))\\n"
        "obj.effect('無い効果')\\n"
        "obj.effect('ぼかし', '範囲', 0, '余り')\\n"
        "debug_print(obj.w..'x'..obj.h..' '..select('#', obj.getaudio(nil, 'audiobuffer', 'pcm')))\\n"
        "obj.oy = 7";
    const ToolRun result = run("[0]\neffect.name=スクリプト制御\nスクリプト=" + probe +
        "\n[1]\neffect.name=Shift\n量=25\n[2]\neffect.name=Legacy\n[3]\neffect.name=Chosen\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("x=25 y=7"), std::string::npos) << result.out;
    // One contiguous text, so order counts and nothing may be logged in between. The unknown
    // effect logs its line and the script goes on to print 4x4, while the parameter without a
    // value logs nothing. Script control sees no io, os, require or package, whereas the script
    // file Shift sees them all.
    const std::string expected = "スクリプト制御: 4294967295 255 0 -2147483648 -4 1\n"
                                 "スクリプト制御: 16711696 65280\n"
                                 "スクリプト制御: 4 4\n"
                                 "スクリプト制御: 0.5631049971561879\n"
                                 "スクリプト制御: nil nil nil nil function function\n"
                                 "スクリプト制御: invalid filter effect. effect=無い効果\n"
                                 "スクリプト制御: 4x4 0\n"
                                 "Shift: table table function table function function\n"
                                 "Shift: jit table\n"
                                 "Legacy: legacy jit nil\n"
                                 "Chosen: chosen jit nil\n";
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
}

TEST_P(ScriptRunnerTest, AScriptErrorLogsItsLinesAndThePictureGoesOn)
{
    std::string text;
    for (int line = 1; line <= 20; ++line)
        text += line == 12 ? "error(\"boom\")\\n" : "local v" + std::to_string(line) + "=" + std::to_string(line) + "\\n";
    const ToolRun result = run("[0]\neffect.name=スクリプト制御\nスクリプト=" + text + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("picture=1"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("スクリプト制御: boom\r\n> local v11=11\r\n> error(\"boom\")\r\n> local v13=13"),
        std::string::npos)
        << result.err;
}

TEST_P(ScriptRunnerTest, ObjectLoadGivesTheObjectNewPictures)
{
    // A plane 20000 wide is cut to 16384 and keeps its height of 2. Loading a new picture also
    // puts obj.ox back from 9 to 0. The tempbuffer is first loaded before it exists, under pcall
    // so the script survives the error, then after setoption has made it 200 by 100. The range of
    // width 0 only logs its message, since the script goes on to load the 50 by 50 circle.
    const std::string script = "obj.load('plane', 20000, 2)\\n"
                               "debug_print(obj.w..' '..obj.h)\\n"
                               "obj.ox = 9; obj.load('plane', 0, 100)\\n"
                               "debug_print(obj.w..' '..obj.ox)\\n"
                               "debug_print(tostring(select(2, pcall(obj.load, 'tempbuffer'))))\\n"
                               "obj.setoption('drawtarget', 'tempbuffer', 200, 100)\\n"
                               "obj.load('tempbuffer')\\n"
                               "debug_print(obj.w..' '..obj.h)\\n"
                               "obj.load('tempbuffer', 10, 10, 0, 5)\\n"
                               "obj.load('円', 0xff0000, 50)\\n"
                               "debug_print(obj.w..' '..obj.h)\\n"
                               "obj.load('figure', '無い図形')\\n";
    const ToolRun result = run("[0]\neffect.name=スクリプト制御\nスクリプト=" + script + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string expected = "スクリプト制御: 16384 2\n"
                                 "スクリプト制御: 0 0\n"
                                 "スクリプト制御: tempbuffer not exist\n"
                                 "スクリプト制御: 200 100\n"
                                 "スクリプト制御: invalid tempbuffer range\n"
                                 "スクリプト制御: 50 50\n"
                                 "スクリプト制御: figure not exist";
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
}

TEST_P(ScriptRunnerTest, ObjectLoadDrawsText)
{
    // Glyph sizes depend on the machine's fonts, so the script compares against a low bound and
    // logs only the truth value.
    const ToolRun result = run("[0]\neffect.name=スクリプト制御\nスクリプト=setfont('', 32, 3, 0xff0000, 0)\\n"
                               "obj.load('text', 'A')\\ndebug_print(tostring(obj.w > 10 and obj.h > 10))\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("スクリプト制御: true"), std::string::npos) << result.err;
}

// Project values of trusted scripts that never end however they catch the time limit, on
// Lua 5.1 (a legacy script) and LuaJIT, and movements that ask for more points than Lua's
// stack holds: each ends with its Lua error and the chain goes on to the last filter.
TEST_P(ScriptRunnerTest, EndlessValuesAndTooManyPointsEndWithLuaErrors)
{
    // The body prints a line that must not appear in the log: a value that fails keeps its script
    // from running.
    for (const char* name : {"Lim.anm", "Lim2.anm2"})
        FilesTest::writeBytes(folder + "/data/user/Script/" + name, "--value@v:expr,0\ndebug_print('lim ran')\n");
    for (const char* name : {"many.tra", "many2.tra2"})
        FilesTest::writeBytes(folder + "/data/user/Script/" + name, "return select('#', obj.getpoint(0, 0, 100000))\n");
    // Each expression defeats a plain error in its own way. The first catches it with pcall and
    // loops again, the second loops inside the error handler itself, and the third starts a fresh
    // coroutine each round, whose failure resume merely returns.
    const char* loops[] = {
        "(function() while true do pcall(function() while true do end end) end end)()",
        "(function() while true do xpcall(function() while true do end end, function() while true do end end) end "
        "end)()",
        "(function() while true do coroutine.resume(coroutine.create(function() while true do pcall(function() while "
        "true do end end) end end)) end end)()",
    };
    // Two scripts times three loops fill sections 0 to 5, so the fixed sections 6 and 7 below and
    // the count of 6 in the checks must follow any change to the loops.
    std::string chain;
    int section = 0;
    for (const char* script : {"Lim", "Lim2"})
        for (const char* loop : loops)
            chain += "[" + std::to_string(section++) + "]\neffect.name=" + script + "\nexpr=" + loop + "\n";
    chain += "[6]\neffect.name=座標\nX=0.0,10.0,many,0\nY=0.0,10.0,many2,0\n"
             "[7]\neffect.name=スクリプト制御\nスクリプト=debug_print('after') obj.ox = obj.ox + 5\n";
    ::setenv("TARVOK2_SCRIPT_TIME_LIMIT_MS", "300", 1);
    // The child's environment is copied during this call, so the limit has to be set before it and
    // is removed after it to leave later tests alone.
    const ToolRun result = run(chain);
    ::unsetenv("TARVOK2_SCRIPT_TIME_LIMIT_MS");
    ASSERT_EQ(result.status, 0) << result.err;
    // Both movements fail and add nothing, so x=5 comes from the last filter alone.
    EXPECT_NE(result.out.find("x=5 y=0"), std::string::npos) << result.out;
    EXPECT_GE(ScriptTest::occurrences(result.err, "script time limit exceeded"), 6) << result.err;
    EXPECT_GE(ScriptTest::occurrences(result.err, "stack overflow"), 2) << result.err;
    EXPECT_EQ(result.err.find("lim ran"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("スクリプト制御: after"), std::string::npos) << result.err;
}

// A quoted header value is the inside of a Lua string on both engines: its escapes are
// read as Lua reads them, and a value that would close the string early stays a text.
TEST_P(ScriptRunnerTest, QuotedHeaderValuesAreReadAsLuaStringsAndNeverAsSource)
{
    const std::string text = "--value@s:文字,\"x\\65\\\\\\\"y\"\n"
                             "--value@u:式,\"p\"..os.exit(3)..\"q\"\n"
                             "debug_print(#s..' '..s..' '..u)\n";
    FilesTest::writeBytes(folder + "/data/user/Script/Esc.anm", text);
    FilesTest::writeBytes(folder + "/data/user/Script/Esc2.anm2", text);
    const ToolRun result = run("[0]\neffect.name=Esc\n[1]\neffect.name=Esc2\n");
    // Had the second value run as source, os.exit(3) would have ended the tool with status 3.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Esc: 5 xA\\\"y p\"..os.exit(3)..\"q\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Esc2: 5 xA\\\"y p\"..os.exit(3)..\"q\n"), std::string::npos) << result.err;
}

// German writes decimals with a comma, yet both locales must log the same text, such as
// 0.5631049971561879 with a point.
INSTANTIATE_TEST_SUITE_P(Locales, ScriptRunnerTest, ::testing::Values("C.UTF-8", "de_DE.UTF-8"));
