// The editor in automation mode with frames whose drawing holds its render workers: it still
// ends when asked (a signal while a frame is stuck) and edits made during such a frame do
// not freeze it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

std::string scene(int id)
{
    return "[scene." + std::to_string(id) + "]\r\nscene=" + std::to_string(id)
        + "\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
}

// An object of a scene over frames 0 to 29.
std::string object(int index, int sceneId, int layer, const std::vector<std::string>& effects)
{
    std::string text = TestSupport::object(index, layer, 0, 29, effects);
    return text.insert(text.find('\n') + 1, "scene=" + std::to_string(sceneId) + "\n");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t markers(const fs::path& folder)
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == ".marker";
    return count;
}

class StuckRenderProgramTest : public ::testing::Test {
protected:
    void SetUp() override { run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n"); }
    void start(const std::string& project)
    {
        const fs::path path = run.root / "stuck.tvp2";
        run.writeFile(path, "[project]\r\nversion=2001900\r\ndisplay.scene=0\r\n" + project);
        run.start({QString::fromStdString(path.string())});
    }
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }

    ProgramRun run;
};

TEST_F(StuckRenderProgramTest, ASignalWhileFramesAreStuckEndsTheProgramAndKeepsItsRecoveryMarker)
{
    // Past the first frame every layer's script runs as long as scripts may: the preview of
    // the next frame holds the render workers far longer than the shutdown may wait.
    std::string project = scene(0);
    for (int layer = 0; layer < 12; ++layer)
        project += object(layer, 0, layer,
            {"図形\n図形の種類=四角形\nサイズ=8",
                "スクリプト制御\nスクリプト=if obj.frame > 0 then debug_print('looping') while true do end end", "標準描画"});
    run.writeFile(run.root / "answers.json", R"([{"key": "Right"}])");
    run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
    start(project);
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "looping", 60000)) << log();
    ASSERT_TRUE(run.terminate(12000)) << "the program must end in a few seconds\n" << log();
    const std::string text = log();
    EXPECT_TRUE(has(text, "shutdown started.")) << text;
    EXPECT_TRUE(has(text, "the shutdown does not end (a worker is stuck): the program ends without it.")) << text;
    EXPECT_EQ(markers(run.dataFolder()), 1u) << "the next start recovers this run";
}

TEST_F(StuckRenderProgramTest, EditsDuringAFrameThatReadsItsScenesSoundDoNotFreezeTheProgram)
{
    // Scene 0 shows and plays scene 1, whose sound is a WAV; a script of scene 0 reads the
    // scene's sound after a while, so the grid switches (edits) come while the frame holds the
    // project. Without an audio cache every read renders scene 1's sound again.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n[Cache]\r\nAudioCacheSize=0\r\n");
    fs::create_directories(run.root / "media");
    TestSupport::writeSine(run.root / "media" / "sine.wav", 2);
    const std::string script = "for i = 1, 400000000 do end obj.getaudio(nil, 'audiobuffer', 'pcm', 16) debug_print('read')";
    const std::string project = scene(0) + scene(1)
        + object(0, 1, 0, {"音声ファイル\nファイル=" + (run.root / "media" / "sine.wav").string(), "音声再生"})
        + object(1, 0, 0, {"シーン\nシーン=1", "標準描画"}) + object(3, 0, 2, {"シーン\nシーン=1", "音声再生"})
        + object(2, 0, 1, {"図形\n図形の種類=四角形\nサイズ=8", "スクリプト制御\nスクリプト=" + script, "標準描画"});
    std::string steps = "[";
    for (int i = 0; i < 6; ++i)
        steps += std::string(i ? "," : "") + R"({"menu": ["表示", "グリッド(XY軸)の表示"]})";
    run.writeFile(run.root / "answers.json", steps + "]");
    run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
    // The loop is "a while", not a race with the frame's script time: a loaded machine runs
    // it far slower, and the read after it must still come.
    run.environment.insert("TARVOK2_SCRIPT_TIME_LIMIT_MS", "120000");
    start(project);
    ASSERT_TRUE(run.waitForExit(240000)) << "the edits and the frames must go on\n" << log();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string text = log();
    EXPECT_TRUE(has(text, "set xy grid enable=0")) << text;
    EXPECT_TRUE(has(text, "[SCRIPT] [スクリプト制御] read")) << text;
}

} // namespace
