// The render engine through the real program: tarvok2-render starts the program in
// automation mode, opens a project as the command line does and renders, records or plays
// its current scene.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <sys/resource.h>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;
using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

const char* const kVerboseLog = "[Logger]\r\nFileLogLevel=1\r\n";

// A scene of `frames` frames at 30 fps: one picture object over all of them.
std::string playProject(int frames)
{
    return sceneHeader(640, 360, 30, 1, 48000)
        + object(0, 0, 0, frames - 1, {"画像ファイル\nファイル=missing.png", "標準描画"});
}

class RenderDriverTest : public ::testing::Test {
protected:
    void SetUp() override { run.writeFile(run.dataFolder() / "tarvok2.ini", kVerboseLog); }

    fs::path project(const std::string& text)
    {
        const fs::path path = run.root / "scene.tvp2";
        run.writeFile(path, text);
        return path;
    }
    void drive(const QStringList& arguments)
    {
        run.startTool(TARVOK2_RENDER_BINARY, arguments);
        ASSERT_TRUE(run.waitForExit(60000)) << run.standardError();
        ASSERT_FALSE(run.crashed());
    }
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }
    QString out() const { return QString::fromStdString((run.root / "out").string()); }
    static QString str(const fs::path& path) { return QString::fromStdString(path.string()); }

    ProgramRun run;
};

struct Play {
    int shown = -1;
    int dropped = -1;
    double seconds = -1;
    int last = -1;
    // The first and the last frame not shown (-1 when all were); -2 when not printed.
    int firstNotShown = -2, lastNotShown = -2;
};

Play parsePlay(const std::string& output)
{
    Play p;
    std::smatch m;
    if (std::regex_search(output, m, std::regex(R"(play: shown=(\d+) dropped=(\d+) seconds=([0-9.]+) last=(-?\d+))"))) {
        p.shown = std::stoi(m[1]);
        p.dropped = std::stoi(m[2]);
        p.seconds = std::stod(m[3]);
        p.last = std::stoi(m[4]);
    }
    if (std::regex_search(output, m, std::regex(R"(not-shown=(-?\d+)\.\.(-?\d+))"))) {
        p.firstNotShown = std::stoi(m[1]);
        p.lastNotShown = std::stoi(m[2]);
    }
    return p;
}

TEST_F(RenderDriverTest, AnEmptySceneRendersTransparentFramesAndExactlyItsSilence)
{
    const fs::path path = project(sceneHeader(640, 360, 30000, 1001, 48000));
    drive({str(path), out(), "--frames", "0-9", "--audio"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    for (int frame = 0; frame <= 9; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", frame);
        QImage image(str(run.root / "out" / name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 640);
        EXPECT_EQ(image.height(), 360);
        EXPECT_EQ(image.depth(), 64) << "16 bits a channel";
        EXPECT_TRUE(image.hasAlphaChannel());
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA64);
        bool allZero = true;
        for (int y = 0; y < pixels.height() && allZero; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width() * 4; ++x)
                allZero = allZero && row[x] == 0;
        }
        EXPECT_TRUE(allZero) << name;
    }
    EXPECT_FALSE(fs::exists(run.root / "out" / "frame_000010.png"));

    // 30000/1001 at 48 kHz: ten frames of 1601 or 1602 samples make 16016.
    const std::string wav = run.readFile(run.root / "out" / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(20), 3) << "IEEE float";
    EXPECT_EQ(u16(22), 2) << "stereo";
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u16(34), 32);
    const size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    const uint32_t bytes = u32(data + 4);
    EXPECT_EQ(bytes, 16016u * 8);
    ASSERT_EQ(wav.size(), data + 8 + bytes);
    EXPECT_EQ(wav.find_first_not_of('\0', data + 8), std::string::npos) << "silence";

    const std::string text = log();
    for (int frame = 0; frame <= 9; ++frame) {
        const std::regex line("\\[VERBOSE\\] \\[Render::RenderVideoWorker::runFrameTask\\] rendered video frame \\["
            + std::to_string(frame) + "\\] \\d+\\.\\d{3} ms\n");
        EXPECT_TRUE(std::regex_search(text, line)) << frame;
    }
    EXPECT_NE(text.find("shutdown started."), std::string::npos);
}

TEST_F(RenderDriverTest, PlaybackRunsToTheLastFrameInTheScenesTime)
{
    const fs::path path = project(playProject(60));
    drive({str(path), out(), "--play"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const Play p = parsePlay(run.standardOutput());
    EXPECT_EQ(p.last, 59) << run.standardOutput();
    // Two seconds of frames after a pre-roll of at most a third of a second, then 50 ms.
    EXPECT_GE(p.seconds, 2.0);
    EXPECT_LE(p.seconds, 2.6);
    EXPECT_GT(p.shown, 0);
    EXPECT_LE(p.shown + p.dropped, 60);
    // Where frames were lost is named: none, or a range that holds them all.
    if (p.dropped == 0) {
        EXPECT_EQ(p.firstNotShown, -1) << run.standardOutput();
        EXPECT_EQ(p.lastNotShown, -1) << run.standardOutput();
    } else {
        EXPECT_GE(p.firstNotShown, 0) << run.standardOutput();
        EXPECT_LE(p.lastNotShown, 59) << run.standardOutput();
        EXPECT_GE(p.lastNotShown - p.firstNotShown + 1, p.dropped) << run.standardOutput();
    }
    const std::string text = log();
    const size_t started = text.find("start audio player");
    ASSERT_NE(started, std::string::npos) << text;
    EXPECT_NE(text.find("stop audio player", started), std::string::npos);
}

TEST_F(RenderDriverTest, EachPlaybackWithoutSoundAsksForTheAudioDeviceAgain)
{
    // Without a sound device a playback runs silently, but the next one asks again: a device
    // that appears later (or takes another scene's rate) is used without a restart.
    const fs::path path = project(playProject(15));
    drive({str(path), out(), "--play", "--play"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string text = log();
    size_t warnings = 0;
    for (size_t at = 0; (at = text.find("audio player initialize failed.", at)) != std::string::npos; ++at)
        ++warnings;
    // A machine with a sound device warns never; one without warns at each playback.
    EXPECT_TRUE(warnings == 0 || warnings == 2) << text;
}

TEST_F(RenderDriverTest, PlaybackFromTheLastFrameStopsAtOnce)
{
    const fs::path path = project(playProject(60));
    drive({str(path), out(), "--play", "--frames", "59-59"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const Play p = parsePlay(run.standardOutput());
    EXPECT_EQ(p.last, 59) << run.standardOutput();
    EXPECT_GE(p.seconds, 0.0);
    EXPECT_LE(p.seconds, 1.0);
}

TEST_F(RenderDriverTest, BadInputLeavesEveryFrameRenderedAndTheReasonLogged)
{
    // A picture that fails, a scene input with no scene and an effect nobody knows.
    const fs::path path = project(sceneHeader(64, 36, 30, 1, 48000)
        + object(0, 0, 0, 4, {"画像ファイル\nファイル=/nonexistent/missing.png", "標準描画"})
        + object(1, 1, 0, 4, {"シーン\nシーン=0", "標準描画"}) + object(2, 2, 0, 4, {"存在しない効果"}));
    drive({str(path), out(), "--audio"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    for (int frame = 0; frame <= 4; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", frame);
        EXPECT_TRUE(fs::exists(run.root / "out" / name)) << name;
    }
    EXPECT_TRUE(fs::exists(run.root / "out" / "audio.wav"));
    const std::string text = log();
    // Asked for in each of the five frames, the missing picture is reported once.
    const std::string missing = "image file cannot be read: /nonexistent/missing.png";
    const size_t first = text.find(missing);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(missing, first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("not found effect."), std::string::npos) << text;
}

TEST_F(RenderDriverTest, ABadStyleValueNamesTheFileItCameFrom)
{
    // The installation's style fills in what the user's leaves out: its bad value is
    // reported with its own file, not the user's.
    const fs::path style = run.root / "assets" / "style.conf";
    std::string text = run.readFile(style);
    const size_t at = text.find("\nFooterHeight=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, "FooterHeight=tall");
    run.writeFile(style, text);
    drive({str(project(sceneHeader(64, 36))), out(), "--frames", "0-0"});
    const std::string said = run.standardError() + log();
    EXPECT_NE(said.find("file=" + style.string() + "(line "), std::string::npos) << said;
    EXPECT_NE(said.find("section=Layout key=FooterHeight"), std::string::npos) << said;
    EXPECT_EQ(said.find("data/style.conf"), std::string::npos) << said;
}

TEST_F(RenderDriverTest, WhatAnEditorRunLeftForItsNextStartIsNeitherRenderedNorRemoved)
{
    // A killed editor run: its marker (pid 2^22, beyond any pid), its snapshot and the
    // recovery copy of the run before, each a scene of another size.
    const std::string other = sceneHeader(100, 50, 30, 1, 48000);
    const std::vector<fs::path> left{run.dataFolder() / "recover.tvp2", run.dataFolder() / "running-4194304.marker",
        run.dataFolder() / "snapshot-4194304.tvp2"};
    run.writeFile(left[0], other);
    run.writeFile(left[1], "4194304");
    run.writeFile(left[2], other);
    const fs::path path = project(sceneHeader(64, 36, 30, 1, 48000));
    drive({str(path), out(), "--frames", "0-0"});
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const QImage frame(str(run.root / "out" / "frame_000000.png"));
    EXPECT_EQ(frame.size(), QSize(64, 36));
    for (const fs::path& file : left)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(run.readFile(left[0]), other);
    for (const auto& entry : fs::directory_iterator(run.dataFolder()))
        EXPECT_EQ(entry.path().filename().string().find("resume"), std::string::npos) << entry.path();
}

TEST_F(RenderDriverTest, TheLargestSceneRendersOrFailsWithItsReasonUnderAMemoryLimit)
{
    // 16384 x 16384, the largest size the scene dialog offers, with 8 GB of address space:
    // the frame is written, or the run ends with an error that says what was not done.
    const fs::path path = project(sceneHeader(16384, 16384));
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = std::min<rlim_t>(before.rlim_max, rlim_t(8) << 30);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    run.startTool(TARVOK2_RENDER_BINARY, {str(path), out(), "--frames", "0-0"});
    ::setrlimit(RLIMIT_AS, &before);
    ASSERT_TRUE(run.waitForExit(600000)) << run.standardError();
    ASSERT_FALSE(run.crashed()) << run.standardError();
    if (run.exitCode() == 0) {
        EXPECT_EQ(QImageReader(str(run.root / "out" / "frame_000000.png")).size(), QSize(16384, 16384));
        return;
    }
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_NE(run.standardError().find("frame 0 not"), std::string::npos) << run.standardError();
    const std::string text = log();
    EXPECT_NE(text.find("frame [0] not"), std::string::npos) << text;
}

TEST(RenderDriver, AProjectThatDoesNotOpenEndsWithAnError)
{
    // Sizes and sound rates beyond what the scene dialog offers are refused when the file is
    // read, with the value in the log, before any memory or time is spent on them.
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {{"absent.tvp2", "", nullptr},
        {"broken.tvp2", sceneHeader(640, 360, 30, 0, 48000), "scale=0"}, // a scale of 0 is refused
        {"wide.tvp2", sceneHeader(200000, 200000), "width=200000"},
        {"tall.tvp2", sceneHeader(64, 2147483647), "height=2147483647"},
        {"silent.tvp2", sceneHeader(64, 36, 30, 1, -5), "value=-5"},
        {"dense.tvp2", sceneHeader(64, 36, 30, 1, 2000000000), "value=2000000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        const fs::path path = run.root / c.name;
        if (!c.text.empty())
            run.writeFile(path, c.text);
        run.startTool(TARVOK2_RENDER_BINARY, {QString::fromStdString(path.string()),
                                                 QString::fromStdString((run.root / "out").string())});
        ASSERT_TRUE(run.waitForExit(60000));
        EXPECT_FALSE(run.crashed());
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.standardError().find("did not open"), std::string::npos) << run.standardError();
        if (!c.logged)
            continue;
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        EXPECT_NE(log.find("project file not loaded: " + path.string()), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(RenderDriverTest, SigtermEndsPlaybackAsItEndsTheProgram)
{
    const fs::path path = project(playProject(3000));
    run.startTool(TARVOK2_RENDER_BINARY, {str(path), out(), "--play"});
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "start audio player", 120000)) << run.standardError();
    ASSERT_TRUE(run.terminate(120000));
    EXPECT_FALSE(run.crashed());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string text = log();
    EXPECT_NE(text.find("stop audio player"), std::string::npos);
    EXPECT_NE(text.find("shutdown started."), std::string::npos);
}

// A shutdown that is slow but moving, as on a loaded machine, ends in full: SIGTERM during
// playback, with every release at shutdown slowed to a quarter of a second (some forty
// services and panes: ten seconds in all, each step far shorter than the shutdown may go
// without one). The shutdown is let finish, and the log says why it took long.
TEST_F(RenderDriverTest, SigtermDuringPlaybackLetsASlowButMovingShutdownFinish)
{
    const fs::path path = project(playProject(3000));
    run.environment.insert("TARVOK2_AUTOMATION_SLOW_RELEASES_MS", "250");
    run.startTool(TARVOK2_RENDER_BINARY, {str(path), out(), "--play"});
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "start audio player", 120000)) << run.standardError();
    ASSERT_TRUE(run.terminate(120000));
    EXPECT_FALSE(run.crashed()) << run.standardError();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string all = log();
    EXPECT_NE(all.find("stop audio player"), std::string::npos) << all;
    EXPECT_NE(all.find("the shutdown is slow but moving"), std::string::npos) << all;
    EXPECT_EQ(all.find("the shutdown does not end"), std::string::npos) << all;
    // Everything after the releases ran: the settings were written back.
    EXPECT_NE(run.readFile(run.dataFolder() / "tarvok2.ini").find("[Player]"), std::string::npos);
}

} // namespace
