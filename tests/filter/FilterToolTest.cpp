/*
 * Runs the command-line filter tool as a child process and checks what a caller of it sees: exit
 * status, printed lines and written files. Each test writes its chain and input into a temporary
 * folder made for it, passes the paths to the tool, then reads the results back from the same
 * folder. The picture tests share one plain input image whose size fixes the expected numbers,
 * while the sound test goes through a helper that converts between float vectors and raw files.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

#include "system/FilesTestSupport.h"

// POSIX leaves this declaration to the program; the child is given the test's own environment
// through it.
extern char** environ;

namespace {

// tarvok2-filter run as a separate process, its output and error text kept.
struct ToolRun {
    // Stays -1 when the process could not be started or did not exit normally, so it can't pass
    // for a success.
    int status = -1;
    std::string out, err;
};

// Blocks until the tool ends. The output goes to files rather than pipes, so the child can't stall
// on a full pipe while nobody reads. A second run in the same folder overwrites the first one's
// text.
ToolRun runTool(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv{TARVOK2_FILTER_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    // These point into the strings of argv, which must not change from here until the spawn.
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    // The argument array has to end with a null pointer.
    pointers.push_back(nullptr);
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    pid_t pid = 0;
    // Returns an error number instead of setting errno; the path is used as given, without a
    // search of PATH.
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = FilesTest::readBytes(outPath);
    run.err = FilesTest::readBytes(errPath);
    return run;
}

// A folder of its own; the file-name variables stay the harness's.
class FilterToolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // With an error code the removal doesn't throw, so a failed clean-up can't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void SetUp() override
    {
        root = FilesTest::makeTempFolder();
        QImage image(40, 30, QImage::Format_RGBA8888);
        image.fill(QColor(255, 255, 255, 255));
        // A fatal failure here makes the test body be skipped.
        ASSERT_TRUE(image.save(QString::fromStdString(root + "/in.png"), "PNG"));
    }
    std::string root;
};

TEST_F(FilterToolTest, RunsAChainAndReportsSizeAndPlacement)
{
    FilesTest::writeBytes(root + "/chain.ini",
        "[0.2]\neffect.name=ぼかし\n範囲=1\n[0.3]\neffect.name=ドロップシャドウ\n拡散=0\nX=4\nY=-2\n");
    const auto run = runTool({root + "/in.png", root + "/out.png", root + "/chain.ini"}, root);
    ASSERT_EQ(run.status, 0) << run.err;
    // The 40x30 input gains 1 on every side from the blur (42x32), then 4 columns and 2 rows from
    // the shadow's offset: 46x34. The growth is on the right and the top only, so the object's
    // centre lies half of it away from the picture's, at -2 and 1.
    EXPECT_EQ(run.out, "size=46x34 cx=-2 cy=1 x=0 y=0 alpha=1 picture=1\n");
    QImage out(QString::fromStdString(root + "/out.png"));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.width(), 46);
    EXPECT_EQ(out.depth(), 64) << "a 16-bit picture";

    const auto raw = runTool({root + "/in.png", root + "/out.rgba16f", root + "/chain.ini", "--frame", "3"}, root);
    ASSERT_EQ(raw.status, 0) << raw.err;
    // Four 16-bit floats make 8 bytes a pixel, with no header: 12512 bytes.
    EXPECT_EQ(std::filesystem::file_size(root + "/out.rgba16f"), 46u * 34u * 8u);
}

TEST_F(FilterToolTest, NoPictureIsReported)
{
    FilesTest::writeBytes(root + "/chain.ini", "[0.2]\neffect.name=枠線\nX=-40\nサイズ=10\n");
    const auto run = runTool({root + "/in.png", root + "/out.png", root + "/chain.ini"}, root);
    // An empty result still counts as success; only the report and the absent file tell of it.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("picture=0"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(root + "/out.png"));
}

TEST_F(FilterToolTest, SeparateDrawingsArePrintedAndTheirFrameWritten)
{
    FilesTest::writeBytes(root + "/chain.ini", "[0.2]\neffect.name=画像ループ\n横回数=2\n個別オブジェクト=1\n");
    const auto run
        = runTool({root + "/in.png", root + "/out.png", root + "/chain.ini", "--frame-size", "100x50"}, root);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "size=0x0 cx=0 cy=0 x=0 y=0 alpha=1 picture=0\n"
                       "drawing size=40x30 x=-20 y=0 index=0 count=2\n"
                       "drawing size=40x30 x=20 y=0 index=1 count=2\n");
    QImage frame(QString::fromStdString(root + "/out.png"));
    ASSERT_EQ(frame.size(), QSize(100, 50));
    // The frame's centre is (50, 25), so the two drawings cover columns 10 to 49 and 50 to 89,
    // rows 10 to 39. The first two checks are opposite corners of that area, the last two lie one
    // pixel outside it.
    EXPECT_EQ(qAlpha(frame.pixel(10, 10)), 255);
    EXPECT_EQ(qAlpha(frame.pixel(89, 39)), 255);
    EXPECT_EQ(qAlpha(frame.pixel(9, 10)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(50, 9)), 0);
}

// Interleaved stereo float samples in and out of the tool.
std::vector<float> runSound(const std::string& root, const std::string& chain, const std::vector<float>& in)
{
    FilesTest::writeBytes(root + "/in.f32",
        std::string(reinterpret_cast<const char*>(in.data()), in.size() * sizeof(float)));
    FilesTest::writeBytes(root + "/sound.ini", "[0.2]\n" + chain);
    const auto run = runTool(
        {root + "/in.f32", root + "/out.f32", root + "/sound.ini", "--audio-rate", "48000", "--rate", "30/1"}, root);
    // An ASSERT can't be used in a function that returns a value, so callers check the size of the
    // result before indexing it.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = FilesTest::readBytes(root + "/out.f32");
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    // The tool counts stereo pairs, not single floats.
    EXPECT_EQ(run.out, "samples=" + std::to_string(in.size() / 2) + "\n");
    return out;
}

TEST_F(FilterToolTest, SoundFiltersRunInFrameBlocksWithTheSectionsGains)
{
    // Left 0.25, right 0.5, for 1.25 seconds at 48 kHz (30 frames a second: 1600 a frame).
    std::vector<float> in(60000 * 2);
    for (size_t i = 0; i < in.size(); i += 2) {
        in[i] = 0.25f;
        in[i + 1] = 0.5f;
    }
    // Ratio 0 sums both channels (0.25 + 0.5), 100 takes the right alone and -100 the left. Volume
    // 200 with balance -50 doubles both, then halves the right: 0.5 * 2 * 0.5 = 0.5.
    const struct {
        const char* chain;
        float left, right;
    } steady[] = {
        {"effect.name=モノラル化\n比率=0\n", 0.75f, 0.75f},
        {"effect.name=モノラル化\n比率=100\n", 0.5f, 0.5f},
        {"effect.name=モノラル化\n比率=-100\n", 0.25f, 0.25f},
        {"effect.name=音量調整\n音量=50\n左右=100\n", 0.0f, 0.25f},
        {"effect.name=音量調整\n音量=200\n左右=-50\n", 0.5f, 0.5f},
    };
    for (const auto& c : steady) {
        const auto out = runSound(root, c.chain, in);
        ASSERT_EQ(out.size(), in.size()) << c.chain;
        // The first sample, the last of the first block, one inside a later block, and the very
        // last, which falls in a half-filled block since 60000 / 1600 is 37.5.
        for (size_t i : {size_t(0), size_t(1599), size_t(33333), size_t(59999)}) {
            EXPECT_NEAR(out[i * 2], c.left, 1e-6) << c.chain << " sample " << i;
            EXPECT_NEAR(out[i * 2 + 1], c.right, 1e-6) << c.chain << " sample " << i;
        }
    }
    // A fade in of one second ramps each frame's block linearly.
    const auto fade = runSound(root, "effect.name=音量フェード\nイン=1\nアウト=0\n", in);
    ASSERT_EQ(fade.size(), in.size());
    // The left value is 0.25 * sample / 48000 up to one second. Sample 24800 is the middle of a
    // block: a gain held for the whole block would give 0.125 there, not 0.1291667.
    const struct {
        size_t sample;
        float left;
    } ramp[] = {{0, 0.0f}, {1599, 0.0083281f}, {24000, 0.125f}, {24800, 0.1291667f}, {48000, 0.25f}, {59999, 0.25f}};
    for (const auto& r : ramp) {
        EXPECT_NEAR(fade[r.sample * 2], r.left, 1e-6) << "sample " << r.sample;
        // The right input is twice the left, and so is its tolerance.
        EXPECT_NEAR(fade[r.sample * 2 + 1], 2 * r.left, 2e-6) << "sample " << r.sample;
    }
}

TEST_F(FilterToolTest, BadInputGivesAClearMessageAndAFailingExit)
{
    FilesTest::writeBytes(root + "/chain.ini", "[0.2]\neffect.name=ぼかし\n");
    FilesTest::writeBytes(root + "/unknown.ini", "[0.2]\neffect.name=存在しない\n");
    FilesTest::writeBytes(root + "/broken.png", "not a picture");
    // Five bytes don't divide into 8-byte stereo pairs.
    FilesTest::writeBytes(root + "/odd.f32", "12345");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{root + "/missing.png", root + "/out.png", root + "/chain.ini"}, "cannot read the picture"},
        {{root + "/broken.png", root + "/out.png", root + "/chain.ini"}, "cannot read the picture"},
        {{root + "/in.png", root + "/out.png", root + "/missing.ini"}, "cannot read the chain"},
        {{root + "/in.png", root + "/out.png", root + "/unknown.ini"}, "no filter effect named"},
        {{root + "/in.png", root + "/out.png", root + "/chain.ini", "--rate", "30"}, "--rate needs R/S"},
        {{root + "/in.png", root + "/out.png", root + "/chain.ini", "--frame", "x"}, "--frame needs a whole number"},
        {{root + "/in.png"}, "usage: tarvok2-filter"},
        {{root + "/in.png", root + "/out.f32", root + "/chain.ini"}, "sound goes from a .f32 file"},
        {{root + "/odd.f32", root + "/out.f32", root + "/chain.ini"}, "not whole stereo 32-bit float samples"},
        {{root + "/in.png", root + "/out.png", root + "/chain.ini", "--frame-size", "0x5"}, "--frame-size needs"},
    };
    for (const auto& c : cases) {
        const auto run = runTool(c.args, root);
        EXPECT_NE(run.status, 0) << c.says;
        // A tool that never started also has a non-zero status, so the message is what proves that
        // it ran and refused the input.
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
