#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

#include "system/FilesTestSupport.h"

extern char** environ;

namespace {

// tarvok2-filter run as a separate process, its output and error text kept.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun runTool(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv{TARVOK2_FILTER_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    pid_t pid = 0;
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
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void SetUp() override
    {
        root = FilesTest::makeTempFolder();
        QImage image(40, 30, QImage::Format_RGBA8888);
        image.fill(QColor(255, 255, 255, 255));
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
    EXPECT_EQ(run.out, "size=46x34 cx=-2 cy=1 x=0 y=0 alpha=1 picture=1\n");
    QImage out(QString::fromStdString(root + "/out.png"));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.width(), 46);
    EXPECT_EQ(out.depth(), 64) << "a 16-bit picture";

    const auto raw = runTool({root + "/in.png", root + "/out.rgba16f", root + "/chain.ini", "--frame", "3"}, root);
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(std::filesystem::file_size(root + "/out.rgba16f"), 46u * 34u * 8u);
}

TEST_F(FilterToolTest, NoPictureIsReported)
{
    FilesTest::writeBytes(root + "/chain.ini", "[0.2]\neffect.name=枠線\nX=-40\nサイズ=10\n");
    const auto run = runTool({root + "/in.png", root + "/out.png", root + "/chain.ini"}, root);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("picture=0"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(root + "/out.png"));
}

TEST_F(FilterToolTest, BadInputGivesAClearMessageAndAFailingExit)
{
    FilesTest::writeBytes(root + "/chain.ini", "[0.2]\neffect.name=ぼかし\n");
    FilesTest::writeBytes(root + "/unknown.ini", "[0.2]\neffect.name=存在しない\n");
    FilesTest::writeBytes(root + "/broken.png", "not a picture");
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
    };
    for (const auto& c : cases) {
        const auto run = runTool(c.args, root);
        EXPECT_NE(run.status, 0) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
