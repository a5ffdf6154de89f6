// The media inputs through the real program: tarvok2-render starts it in automation mode,
// opens a project and writes the frames and the sound of its current scene. A movie frame,
// a WAV's samples and a scene shown inside another come out of the registered effects and
// the program's own caches and render workers.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/Yuy2Avi.h"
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
    // A picture file shown at its own size on a scene of that size: the largest difference
    // of any colour channel from ffmpeg's raw RGB decode of it (256 when the sizes differ).
    int worstChannelOfPicture(const std::string& picture, const std::string& raw)
    {
        drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
                + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + picture, "標準描画"}),
            {"--frames", "0-0"});
        const QImage image = frame(0);
        const std::string reference = MediaTest::readFile(raw);
        if (image.size() != QSize(kWidth, kHeight) || reference.size() != size_t(kWidth) * kHeight * 3)
            return 256;
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(image.constScanLine(y)[x * 4 + c])
                        - int(uint8_t(reference[(size_t(y) * kWidth + x) * 3 + c]))));
        return worst;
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

TEST_F(RenderProgramTest, AMovieAtHalfSpeedShowsEachFrameTwice)
{
    REQUIRE_FFMPEG();
    ASSERT_TRUE(movieMade);
    // At 再生速度 50 frame f shows the movie's frame f / 2, a half rounded up: 29 and 30 show
    // 15, 31 and 32 show 16.
    drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
            + object(0, 0, 0, 39, {movieEffect("再生速度=50.00\n"), "標準描画"}),
        {"--frames", "29-32"});
    for (int f = 29; f <= 32; ++f) {
        const int shown = (f + 1) / 2;
        const double own = compare(frame(f), shown).first;
        const double other = compare(frame(f), f < 31 ? 16 : 15).first;
        EXPECT_GE(own, 35.0) << "frame " << f;
        EXPECT_LT(other, own - 3) << "frame " << f << " shows the movie's frame " << (f < 31 ? 16 : 15);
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

// The rendered frame's colour channels against raw RGB that ffmpeg decoded from the same file.
double psnrAgainst(const QImage& image, const std::string& rawRgb)
{
    std::vector<uint8_t> ours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uchar* p = image.constScanLine(y) + x * 4;
            ours.insert(ours.end(), p, p + 3);
        }
    if (ours.size() != rawRgb.size())
        return 0;
    return MediaTest::psnr(ours.data(), reinterpret_cast<const uint8_t*>(rawRgb.data()), ours.size());
}

TEST_F(RenderProgramTest, AnHdMjpegFrameHasTheColoursItWasCodedWith)
{
    // JPEG is BT.601 at every size; from 720 rows up a picture of unknown matrix is BT.709,
    // which this one must not be taken for.
    REQUIRE_FFMPEG();
    const std::string movie = *folder / "hd.avi", raw = *folder / "hd.rgb";
    ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-frames:v", "1", "-vf",
        "gblur=sigma=1.5", "-c:v", "mjpeg", "-q:v", "2", "-f", "avi", movie}));
    ASSERT_TRUE(MediaTest::runFfmpeg({"-i", movie, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
    drive("[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\nvideo.rate=30\n"
          "video.scale=1\naudio.rate=48000\n"
            + object(0, 0, 0, 0, {"動画ファイル\nファイル=" + movie, "標準描画"}),
        {"--frames", "0-0"});
    EXPECT_GE(psnrAgainst(frame(0), MediaTest::readFile(raw)), 35.0);
}

TEST_F(RenderProgramTest, A16BitBmpReadsFullScaleAsFullScale)
{
    // Five- and six-bit fields widened as ffmpeg widens them: full scale is 255, not 248.
    REQUIRE_FFMPEG();
    for (const char* layout : {"rgb555le", "rgb565le"}) {
        SCOPED_TRACE(layout);
        const std::string picture = *folder / (std::string(layout) + ".bmp"), raw = *folder / (std::string(layout) + ".rgb");
        ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + std::to_string(kWidth) + "x"
            + std::to_string(kHeight), "-frames:v", "1", "-pix_fmt", layout, picture}));
        ASSERT_TRUE(MediaTest::runFfmpeg({"-i", picture, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
        EXPECT_LE(worstChannelOfPicture(picture, raw), 1);
    }
}

TEST_F(RenderProgramTest, AVideoHeaderAskingForTooLargeAFrameIsRefusedOnceWithItsValues)
{
    // Sides beyond any picture, and sides that fit with a bit count whose frame no 32 bits
    // of bytes hold: the open says so once, naming the file and the values, and every frame
    // renders without the movie.
    REQUIRE_FFMPEG();
    const std::string raw = *folder / "small.avi";
    ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-frames:v", "5", "-c:v",
        "rawvideo", "-pix_fmt", "bgra", "-f", "avi", raw}));
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        const char* shown;
    };
    for (const Case& c : {Case{"wide.avi", 65536, 65536, 32, "frame of 65536 x 65536 at 32 bits (17179869184 bytes)"},
             Case{"deep.avi", 16384, 16384, 65535, "frame of 16384 x 16384 at 65535 bits (2198989701120 bytes)"}}) {
        SCOPED_TRACE(c.name);
        std::string bytes = MediaTest::readFile(raw);
        const size_t format = bytes.find("strf");
        ASSERT_NE(format, std::string::npos);
        std::memcpy(bytes.data() + format + 12, &c.width, 4);
        std::memcpy(bytes.data() + format + 16, &c.height, 4);
        std::memcpy(bytes.data() + format + 22, &c.bits, 2);
        const std::string movie = *folder / c.name;
        MediaTest::writeFile(movie, bytes);
        std::filesystem::remove_all(run.dataFolder() / "Log");
        drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
                + object(0, 0, 0, 4, {"動画ファイル\nファイル=" + movie, "標準描画"}),
            {"--frames", "0-4"});
        for (int n = 0; n < 5; ++n)
            EXPECT_FALSE(frame(n).isNull()) << "frame " << n;
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        size_t refusals = 0;
        for (size_t at = log.find("video stream refused"); at != std::string::npos;
             at = log.find("video stream refused", at + 1))
            ++refusals;
        EXPECT_EQ(refusals, 1u) << log;
        EXPECT_NE(log.find(std::string(c.shown) + ", beyond 16384 x 16384 or 32 bits of bytes [" + movie + "]"),
            std::string::npos)
            << log;
    }
}

TEST_F(RenderProgramTest, BackwardsTheFirstFrameIsSilentAndEachFramePlaysItsOwnSamples)
{
    // A one-second ramp played at -100%: frame k sounds from the position of frame k - 1
    // down to its own, which is ffmpeg's reversal of the file one frame (1600 samples) late.
    REQUIRE_FFMPEG();
    std::string wave = "RIFF";
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wave += char((v >> (8 * i)) & 0xff);
    };
    put(36 + 48000 * 4, 4);
    wave += "WAVEfmt ";
    put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(48000 * 4, 4), put(4, 2), put(16, 2);
    wave += "data";
    put(48000 * 4, 4);
    for (int i = 0; i < 48000; ++i)
        put(uint32_t(i * 32767 / 48000), 2), put(uint32_t(i * 32767 / 48000), 2);
    MediaTest::writeFile(*folder / "ramp.wav", wave);
    ASSERT_TRUE(MediaTest::runFfmpeg({"-i", *folder / "ramp.wav", "-af", "areverse,adelay=delays=1600S:all=1", "-f",
        "f32le", "-ac", "2", *folder / "ramp.raw"}));
    drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
            + object(0, 0, 0, 29, {"音声ファイル\nファイル=" + *folder / "ramp.wav" + "\n再生速度=-100", "音声再生"}),
        {"--frames", "0-29", "--audio"});
    const std::string reference = MediaTest::readFile(*folder / "ramp.raw");
    const std::string out = run.readFile(run.root / "out" / "audio.wav");
    const size_t data = out.find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t bytes = 0;
    std::memcpy(&bytes, out.data() + data + 4, 4);
    ASSERT_EQ(bytes, 48000u * 8) << "thirty frames of 1600 samples";
    ASSERT_GE(reference.size(), size_t(bytes));
    for (size_t i = 0; i < 48000 * 2; ++i) {
        float ours = 0, theirs = 0;
        std::memcpy(&ours, out.data() + data + 8 + i * 4, 4);
        std::memcpy(&theirs, reference.data() + i * 4, 4);
        ASSERT_NEAR(ours, theirs, 1e-6) << "sample " << i / 2 << " (frame " << i / 2 / 1600 << ")";
    }
}

TEST_F(RenderProgramTest, Mp3AndAacSoundInsideAviAndMp3InsideWavPlayAsFfmpegDecodesThem)
{
    // Chunks of no fixed size (one coded frame each): read from the start, and from a second
    // that begins inside a frame (frame 70 of 30 fps is 2.33 s), where decoding restarts.
    REQUIRE_FFMPEG();
    struct Case {
        const char* encoder;
        const char* container;
        int first, last;
    };
    for (const Case& c : {Case{"libmp3lame", "avi", 0, 29}, Case{"aac", "avi", 0, 29}, Case{"libmp3lame", "avi", 70, 89},
             Case{"aac", "avi", 70, 89}, Case{"libmp3lame", "wav", 0, 29}, Case{"libmp3lame", "wav", 70, 89}}) {
        SCOPED_TRACE(std::string(c.encoder) + " in " + c.container + " from frame " + std::to_string(c.first));
        const std::string movie = *folder / (std::string(c.encoder) + "." + c.container);
        const std::string raw = *folder / (std::string(c.encoder) + ".s16");
        const bool withVideo = std::string(c.container) == "avi";
        std::vector<std::string> make;
        if (withVideo)
            make = {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-c:v", "mjpeg"};
        make.insert(make.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000,volume=0.5+0.4*sin(t*7):eval=frame",
                                    "-t", "3", "-c:a", c.encoder, "-ac", "2", "-f", c.container, movie});
        ASSERT_TRUE(MediaTest::runFfmpeg(make));
        ASSERT_TRUE(MediaTest::runFfmpeg({"-i", movie, "-map", "0:a", "-f", "s16le", "-ac", "2", raw}));
        drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
                + object(0, 0, 0, 89, {"音声ファイル\nファイル=" + movie, "音声再生"}),
            {"--frames", QString("%1-%2").arg(c.first).arg(c.last), "--audio"});
        const std::string reference = MediaTest::readFile(raw);
        const std::string out = run.readFile(run.root / "out" / "audio.wav");
        const size_t data = out.find("data");
        ASSERT_NE(data, std::string::npos);
        const size_t values = size_t(c.last - c.first + 1) * 1600 * 2, from = size_t(c.first) * 1600 * 2;
        ASSERT_GE(reference.size(), (from + values) * 2);
        ASSERT_GE(out.size(), data + 8 + values * 4);
        float loudest = 0;
        for (size_t i = 0; i < values; ++i) {
            float ours = 0;
            int16_t theirs = 0;
            std::memcpy(&ours, out.data() + data + 8 + i * 4, 4);
            std::memcpy(&theirs, reference.data() + (from + i) * 2, 2);
            loudest = std::max(loudest, std::abs(ours));
            ASSERT_NEAR(ours * 32768.0f, float(theirs), 4.0f) << "sample " << i / 2 << " channel " << i % 2;
        }
        EXPECT_GT(loudest, 0.05f) << "sound, not silence";
    }
}

TEST_F(RenderProgramTest, TgaPicturesStoredPlainOrRunLengthCodedReadAsFfmpegReadsThem)
{
    // True colour, grey and colour-mapped, each plain (types 2, 3, 1) and run-length coded
    // (10, 11, 9); then a coded file cut short, which is reported with its name.
    REQUIRE_FFMPEG();
    for (const char* layout : {"bgr24", "bgra", "gray", "pal8"})
        for (const char* coded : {"0", "1"}) {
            SCOPED_TRACE(std::string(layout) + " rle " + coded);
            const std::string picture = *folder / (std::string(layout) + coded + ".tga");
            const std::string raw = *folder / (std::string(layout) + coded + ".rgb");
            ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + std::to_string(kWidth) + "x"
                + std::to_string(kHeight), "-frames:v", "1", "-pix_fmt", layout, "-rle", coded, picture}));
            ASSERT_TRUE(MediaTest::runFfmpeg({"-i", picture, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
            EXPECT_LE(worstChannelOfPicture(picture, raw), 1);
        }
    const std::string whole = MediaTest::readFile(*folder / "bgr241.tga");
    const std::string cut = *folder / "cut.tga";
    MediaTest::writeFile(cut, whole.substr(0, whole.size() / 3));
    drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1)
            + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + cut, "標準描画"}),
        {"--frames", "0-0"});
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("TGA pixel data cut short."), std::string::npos) << log;
    EXPECT_NE(log.find(cut), std::string::npos) << log;
}

TEST_F(RenderProgramTest, EveryCodecsFrameNIsFfmpegsFrameN)
{
    // Decoders that hold pictures back (B-frames, frame threads) or none: frames 0 to 9 in
    // order, the last ones through the drain at the stream's end, then from frame 0 again
    // at double speed, which seeks back and skips.
    REQUIRE_FFMPEG();
    const std::vector<std::vector<std::string>> codecs = {{"-c:v", "mpeg4", "-bf", "2", "-q:v", "3"},
        {"-c:v", "ffv1"}, {"-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p"},
        // Codecs whose tables lie in the stream's format record after its header.
        {"-c:v", "huffyuv", "-pix_fmt", "yuv422p"}, {"-c:v", "huffyuv", "-pix_fmt", "rgb24"},
        {"-c:v", "utvideo", "-pix_fmt", "yuv420p"}, {"-c:v", "utvideo", "-pix_fmt", "gbrp"}};
    constexpr int kMovieFrames = 12;
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    for (const auto& codec : codecs) {
        const std::string name = codec[1] + "-" + codec.back();
        SCOPED_TRACE(name);
        const std::string movie = *folder / (name + ".avi"), raw = *folder / (name + ".rgb");
        std::vector<std::string> make = {"-f", "lavfi", "-i",
            "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=30", "-frames:v",
            std::to_string(kMovieFrames), "-vf", "gblur=sigma=1.5"};
        make.insert(make.end(), codec.begin(), codec.end());
        make.insert(make.end(), {"-f", "avi", movie});
        ASSERT_TRUE(MediaTest::runFfmpeg(make));
        ASSERT_TRUE(MediaTest::runFfmpeg({"-i", movie, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
        const std::string reference = MediaTest::readFile(raw);
        ASSERT_EQ(reference.size(), frameBytes * kMovieFrames);
        const std::string effect = "動画ファイル\nファイル=" + movie + "\n";
        drive("[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1) + object(0, 0, 0, 11, {effect, "標準描画"})
                + object(1, 0, 12, 17, {effect + "再生速度=200\n", "標準描画"}),
            {"--frames", "0-17"});
        for (int n = 0; n < 18; ++n) {
            const int expected = n < 12 ? n : 2 * (n - 12);
            const QImage image = frame(n);
            std::vector<uint8_t> ours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const uchar* p = image.constScanLine(y) + x * 4;
                    ours.insert(ours.end(), p, p + 3);
                }
            ASSERT_EQ(ours.size(), frameBytes);
            int best = -1;
            double bestPsnr = 0;
            for (int k = 0; k < kMovieFrames; ++k) {
                const double value = MediaTest::psnr(ours.data(),
                    reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes * size_t(k), frameBytes);
                if (value > bestPsnr)
                    best = k, bestPsnr = value;
            }
            EXPECT_EQ(best, expected) << "scene frame " << n;
            EXPECT_GE(bestPsnr, 35.0) << "scene frame " << n;
        }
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

TEST_F(RenderProgramTest, AYuy2MovieTakesTheColourSpaceItsYuvItemNames)
{
    // Y 100, Cb 200, Cr 128 in limited range: green 0.273 and blue 0.953 through BT.601,
    // which a picture of 16 rows takes by itself; 0.323 and 0.980 through BT.709. A range
    // that is no number keeps the colour space named before it. Each object shows in its
    // own frame.
    const std::string movie = *folder / "yuy2.avi";
    MediaTest::writeFile(movie, TestSupport::yuy2Avi(16, 16, 100, 200, 128));
    const char* yuv[] = {"", "BT.709", "BT.709,abc"};
    std::string project = "[project]\nversion=2001900\n" + sceneSection(0, 0, 30, 1);
    for (int n = 0; n < 3; ++n)
        project += object(n, 0, n, n, {"動画ファイル\nファイル=" + movie + "\nYUV=" + yuv[n], "標準描画"});
    drive(project, {"--frames", "0-2"});
    struct Expected {
        double green, blue;
    };
    const Expected expected[] = {{0.2729, 0.9531}, {0.3234, 0.9800}, {0.3234, 0.9800}};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(std::string("YUV=") + yuv[n]);
        const QImage image = frame(n);
        ASSERT_FALSE(image.isNull());
        const QColor centre = image.pixelColor(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(centre.greenF(), expected[n].green, 1.5 / 255);
        EXPECT_NEAR(centre.blueF(), expected[n].blue, 1.5 / 255);
    }

    // The program itself keeps the colour space of the damaged line when it writes the
    // project back (its resume copy, at the close).
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n");
    fs::remove_all(run.dataFolder() / "Log");
    const fs::path path = run.root / "scene.tvp2";
    run.start({QString::fromStdString(path.string())});
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "load project file : " + path.string()));
    ASSERT_TRUE(run.terminate());
    const std::string resumed = run.readFile(run.dataFolder() / "resume.tvp2");
    const size_t third = resumed.find("frame=2,2");
    ASSERT_NE(third, std::string::npos) << resumed;
    EXPECT_NE(resumed.find("YUV=BT.709\r\n", third), std::string::npos) << resumed.substr(third);
}

TEST_F(RenderProgramTest, AnOddWidthMovieKeepsItsLastColumnsOwnColour)
{
    // 161 columns, the last one red on blue, through decoders that keep a colour for every
    // pixel, for every pair of pixels or for every square of four: each frame reads as
    // ffmpeg reads it, the last column too.
    REQUIRE_FFMPEG();
    constexpr int kOddWidth = 161, kRows = 8;
    std::string picture;
    for (int i = 0; i < kOddWidth * kRows; ++i)
        picture += i % kOddWidth == kOddWidth - 1 ? std::string{char(220), char(30), char(30)}
                                                  : std::string{char(30), char(60), char(200)};
    const std::string source = *folder / "odd.rgb";
    MediaTest::writeFile(source, picture);
    const std::vector<std::pair<std::string, std::string>> codecs = {
        {"ffv1", "yuv444p"}, {"ffv1", "bgr0"}, {"ffv1", "yuv422p"}, {"mjpeg", "yuvj420p"}};
    std::string project = "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=161\nvideo.height=8\n"
                          "video.rate=30\nvideo.scale=1\naudio.rate=48000\n";
    for (size_t n = 0; n < codecs.size(); ++n) {
        const auto& [codec, layout] = codecs[n];
        const std::string movie = *folder / ("odd-" + codec + "-" + layout + ".avi");
        ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "161x8", "-i", source, "-c:v",
            codec, "-pix_fmt", layout, "-q:v", "2", "-f", "avi", movie}));
        ASSERT_TRUE(MediaTest::runFfmpeg({"-i", movie, "-f", "rawvideo", "-pix_fmt", "rgb24", movie + ".rgb"}));
        project += object(int(n), 0, int(n), int(n), {"動画ファイル\nファイル=" + movie, "標準描画"});
    }
    drive(project, {"--frames", "0-3"});
    for (size_t n = 0; n < codecs.size(); ++n) {
        const auto& [codec, layout] = codecs[n];
        SCOPED_TRACE(codec + " " + layout);
        const std::string reference = MediaTest::readFile(*folder / ("odd-" + codec + "-" + layout + ".avi.rgb"));
        const QImage image = frame(int(n));
        ASSERT_EQ(image.size(), QSize(kOddWidth, kRows));
        ASSERT_EQ(reference.size(), size_t(kOddWidth) * kRows * 3);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kOddWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(int(image.constScanLine(y)[x * 4 + c]),
                        int(uint8_t(reference[(size_t(y) * kOddWidth + size_t(x)) * 3 + size_t(c)])), 3)
                        << "column " << x << " row " << y << " channel " << c;
    }
}

TEST_F(RenderProgramTest, AMovieWhoseWidthIsNoMultipleOf32KeepsTheFirstColumnsOfEveryRow)
{
    // Rows of 1905 and 170 columns, which the converter's threads fill in blocks wider than
    // what is left of a row: a large picture gives each thread a long share of rows, so that
    // a block spilling past the last row of one share lands on a first row the next thread
    // has long written. Every row starts with colours of its own, so a spill, or a row left
    // unwritten, shows in its first columns; every frame reads as ffmpeg reads it.
    REQUIRE_FFMPEG();
    constexpr int kChecked = 24;
    struct Movie {
        int width, rows, frames;
        std::string codec;
    };
    const Movie movies[] = {{1905, 1080, 4, "ffv1"}, {170, 96, 2, "huffyuv"}};
    for (const Movie& movie : movies) {
        SCOPED_TRACE(std::to_string(movie.width) + " " + movie.codec);
        std::string pictures;
        for (int f = 0; f < movie.frames; ++f)
            for (int y = 0; y < movie.rows; ++y)
                for (int x = 0; x < movie.width; ++x)
                    pictures += x < kChecked
                        ? std::string{char(40 + (y * 7 + f * 31) % 180), char(220 - (y * 5) % 160), char(60 + x * 6)}
                        : std::string{char(20), char(30 + f * 15), char(200)};
        const std::string size = std::to_string(movie.width) + "x" + std::to_string(movie.rows);
        const std::string source = *folder / ("rows-" + size + ".rgb"), file = *folder / ("rows-" + size + ".avi");
        MediaTest::writeFile(source, pictures);
        ASSERT_TRUE(MediaTest::runFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", "30", "-i", source,
            "-c:v", movie.codec, "-pix_fmt", "yuv422p", "-f", "avi", file}));
        ASSERT_TRUE(MediaTest::runFfmpeg({"-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", file + ".rgb"}));
        drive("[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" + std::to_string(movie.width)
                + "\nvideo.height=" + std::to_string(movie.rows) + "\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n"
                + object(0, 0, 0, movie.frames - 1, {"動画ファイル\nファイル=" + file, "標準描画"}),
            {"--frames", QString("0-%1").arg(movie.frames - 1)});
        const std::string reference = MediaTest::readFile(file + ".rgb");
        const size_t frameBytes = size_t(movie.width) * size_t(movie.rows) * 3;
        ASSERT_EQ(reference.size(), frameBytes * size_t(movie.frames));
        for (int f = 0; f < movie.frames; ++f) {
            const QImage image = frame(f);
            ASSERT_EQ(image.size(), QSize(movie.width, movie.rows));
            for (int y = 0; y < movie.rows; ++y)
                for (int x = 0; x < movie.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(int(image.constScanLine(y)[x * 4 + c]),
                            int(uint8_t(reference[frameBytes * size_t(f) + (size_t(y) * size_t(movie.width) + size_t(x)) * 3
                                + size_t(c)])),
                            3)
                            << "frame " << f << " column " << x << " row " << y << " channel " << c;
        }
    }
}

} // namespace
