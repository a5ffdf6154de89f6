// The media inputs through the real program: tarvok2-render starts it in automation mode,
// opens a project and writes the frames and the sound of its current scene. A movie frame,
// a WAV's samples and a scene shown inside another come out of the registered effects and
// the program's own caches and render workers.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "media/MediaTestSupport.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 20;
constexpr int kSamples = 48048; // thirty frames at 30000/1001

std::string sceneSection(int n, int id, int rate, int scale)
{
    return "[scene." + std::to_string(n) + "]\nscene=" + std::to_string(id) + "\nvideo.width=" + std::to_string(kWidth)
        + "\nvideo.height=" + std::to_string(kHeight) + "\nvideo.rate=" + std::to_string(rate)
        + "\nvideo.scale=" + std::to_string(scale) + "\naudio.rate=48000\n";
}

// Object `index` of a scene over frames [start, end], with its effect sections.
std::string object(int index, int scene, int start, int end, const std::vector<std::string>& effects)
{
    std::string text = "[" + std::to_string(index) + "]\nscene=" + std::to_string(scene) + "\nlayer=0\nframe="
        + std::to_string(start) + "," + std::to_string(end) + "\n";
    for (size_t i = 0; i < effects.size(); ++i)
        text += "[" + std::to_string(index) + "." + std::to_string(i) + "]\neffect.name=" + effects[i] + "\n";
    return text;
}

class RenderProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new MediaTest::TempFolder();
        movieMade = MediaTest::ffmpegAvailable()
            && MediaTest::runFfmpeg({"-f", "lavfi", "-i",
                "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=30", "-frames:v",
                std::to_string(kFrames), "-vf", "gblur=sigma=1.5", "-c:v", "mjpeg", "-q:v", "2", "-f", "avi",
                *folder / "movie.avi"})
            && MediaTest::runFfmpeg({"-i", *folder / "movie.avi", "-fps_mode", "passthrough", "-f", "rawvideo",
                "-pix_fmt", "rgb24", *folder / "movie.rgb"});
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override { run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n"); }

    void drive(const std::string& projectText, const QStringList& options)
    {
        const fs::path path = run.root / "scene.tvp2";
        run.writeFile(path, projectText);
        QStringList arguments{QString::fromStdString(path.string()), QString::fromStdString((run.root / "out").string())};
        arguments += options;
        run.startTool(TARVOK2_RENDER_BINARY, arguments);
        ASSERT_TRUE(run.waitForExit(60000)) << "the render must end";
        ASSERT_FALSE(run.crashed());
        ASSERT_EQ(run.exitCode(), 0) << run.standardError();
    }
    QImage frame(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", n);
        return QImage(QString::fromStdString((run.root / "out" / name).string())).convertToFormat(QImage::Format_RGBA8888);
    }
    // The frame's picture against ffmpeg's decode of a movie frame, and against the one
    // after it (which it must not be).
    static std::pair<double, double> compare(const QImage& image, int movieFrame)
    {
        const std::string reference = MediaTest::readFile(*folder / "movie.rgb");
        const size_t frameBytes = size_t(kWidth) * kHeight * 3;
        std::vector<uint8_t> ours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uchar* p = image.constScanLine(y) + x * 4;
                ours.insert(ours.end(), p, p + 3);
            }
        if (ours.size() != frameBytes || reference.size() < frameBytes * kFrames)
            return {0, 0};
        auto at = [&](int f) {
            return MediaTest::psnr(ours.data(), reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes * size_t(f),
                frameBytes);
        };
        return {at(movieFrame), at(movieFrame + 1)};
    }
    static std::string movieEffect(const std::string& items = "")
    {
        return "動画ファイル\nファイル=" + *folder / "movie.avi" + "\n" + items;
    }

    // A 48 kHz stereo 16-bit WAV of thirty frames at 30000/1001, every value different.
    static std::vector<int16_t> writeTone()
    {
        std::string wave = "RIFF";
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wave += char((v >> (8 * i)) & 0xff);
        };
        put(36 + kSamples * 4, 4);
        wave += "WAVEfmt ";
        put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(48000 * 4, 4), put(4, 2), put(16, 2);
        wave += "data";
        put(kSamples * 4, 4);
        std::vector<int16_t> samples(kSamples * 2);
        for (int i = 0; i < kSamples * 2; ++i)
            samples[size_t(i)] = int16_t((i * 7919) % 60000 - 30000);
        wave.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        MediaTest::writeFile(*folder / "tone.wav", wave);
        return samples;
    }
    void expectWave(const std::vector<int16_t>& samples);

    static inline MediaTest::TempFolder* folder = nullptr;
    static inline bool movieMade = false;
    ProgramRun run;
};

TEST_F(RenderProgramTest, AMovieObjectShowsTheFramesItsSpeedLeadsTo)
{
    REQUIRE_FFMPEG();
    ASSERT_TRUE(movieMade);
    drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1) + object(0, 0, 0, 9, {movieEffect(), "標準描画"})
            + object(1, 0, 10, 19, {movieEffect("再生速度=200\n"), "標準描画"}),
        {"--frames", "0-19"});
    for (int n : {0, 4, 9}) {
        const auto [own, next] = compare(frame(n), n);
        EXPECT_GE(own, 35.0) << "frame " << n;
        EXPECT_LT(next, own - 3) << "frame " << n;
    }
    // The second object starts at frame 10 at double speed: its frame 10 + k shows 2k.
    for (int k : {0, 2, 4}) {
        const auto [own, next] = compare(frame(10 + k), 2 * k);
        EXPECT_GE(own, 35.0) << "frame " << 10 + k;
        EXPECT_LT(next, own - 3) << "frame " << 10 + k;
    }
}

TEST_F(RenderProgramTest, AWaveObjectSoundsExactlyTheFilesSamples)
{
    const std::vector<int16_t> samples = writeTone();
    drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30000, 1001)
            + object(0, 0, 0, 29, {"音声ファイル\nファイル=" + *folder / "tone.wav", "音声再生"}),
        {"--frames", "0-29", "--audio"});
    expectWave(samples);
}

TEST_F(RenderProgramTest, ASceneSoundsTheSoundOfTheSceneItShows)
{
    const std::vector<int16_t> samples = writeTone();
    drive("[project]\nversion=2001900\ndisplay.scene=0\n" + sceneSection(0, 0, 30000, 1001)
            + sceneSection(1, 1, 30000, 1001)
            + object(0, 1, 0, 29, {"音声ファイル\nファイル=" + *folder / "tone.wav", "音声再生"})
            + object(1, 0, 0, 29, {"シーン\nシーン=1", "音声再生"}),
        {"--frames", "0-29", "--audio"});
    expectWave(samples);
}

// The sound written by the render: exactly the file's samples, as floats.
void RenderProgramTest::expectWave(const std::vector<int16_t>& samples)
{
    const std::string out = run.readFile(run.root / "out" / "audio.wav");
    const size_t data = out.find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t bytes = 0;
    std::memcpy(&bytes, out.data() + data + 4, 4);
    ASSERT_EQ(bytes, uint32_t(kSamples * 8)) << "thirty frames at 30000/1001";
    for (int i = 0; i < kSamples * 2; ++i) {
        float value = 0;
        std::memcpy(&value, out.data() + data + 8 + size_t(i) * 4, 4);
        ASSERT_FLOAT_EQ(value, float(samples[size_t(i)]) / 32768.0f) << "sample " << i / 2 << " channel " << i % 2;
    }
}

TEST_F(RenderProgramTest, ASceneShowsAnotherAtHalfSpeed)
{
    REQUIRE_FFMPEG();
    ASSERT_TRUE(movieMade);
    drive("[project]\nversion=2001900\ndisplay.scene=0\n" + sceneSection(0, 0, 30, 1) + sceneSection(1, 1, 30, 1)
            + object(0, 1, 0, kFrames - 1, {movieEffect(), "標準描画"})
            + object(1, 0, 0, 2 * kFrames - 1, {"シーン\nシーン=1\n再生速度=50", "標準描画"}),
        {"--frames", "0-12"});
    for (int k : {0, 3, 6}) {
        const auto [own, next] = compare(frame(2 * k), k);
        EXPECT_GE(own, 35.0) << "frame " << 2 * k;
        EXPECT_LT(next, own - 3) << "frame " << 2 * k;
    }
}

TEST_F(RenderProgramTest, ASceneShowingItselfRendersNothingAndEnds)
{
    drive("[project]\nversion=2001900\ndisplay.scene=1\n" + sceneSection(0, 0, 30, 1) + sceneSection(1, 1, 30, 1)
            + object(0, 1, 0, 29, {"シーン\nシーン=1", "標準描画"}),
        {"--frames", "0-2"});
    for (int n = 0; n <= 2; ++n) {
        const QImage image = frame(n);
        ASSERT_FALSE(image.isNull()) << n;
        bool transparent = true;
        for (int y = 0; y < image.height() && transparent; ++y)
            for (int x = 0; x < image.width() * 4; ++x)
                transparent = transparent && image.constScanLine(y)[x] == 0;
        EXPECT_TRUE(transparent) << "frame " << n;
    }
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[WARN\] \[[^\]]*\] recursive scene\. index=1 num=1\n)"))) << log;
}

} // namespace
