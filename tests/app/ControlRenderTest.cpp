// The group and time controls through the real program: tarvok2-render opens a project in
// which a グループ制御 moves and zooms the figures below it, a グループ制御(音声) sets the
// gains of a sound below it and a 時間制御(オブジェクト) remaps the frames of an image
// sequence, and writes the frames and the sound out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/RenderFixture.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;
using TestSupport::object;
using TestSupport::sceneHeader;
using TestSupport::square;

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

class ControlRenderTest : public TestSupport::RenderFixture {
protected:
    std::string mediaText(const std::string& name) const { return (run.root / "media" / name).string(); }
    void writeGrey(const std::string& name, int grey) const
    {
        fs::create_directories(run.root / "media");
        QImage image(8, 8, QImage::Format_RGBA8888);
        image.fill(QColor(grey, grey, grey));
        ASSERT_TRUE(image.save(QString::fromStdString(mediaText(name)), "PNG"));
    }
    // A 16-bit stereo WAV at 48 kHz holding one value on both channels.
    void writeConstantWave(const std::string& name, int16_t value, int samples) const
    {
        writeWave(name, std::vector<int16_t>(size_t(samples), value));
    }
    // A 16-bit stereo WAV at 48 kHz, the same samples on both channels.
    void writeWave(const std::string& name, const std::vector<int16_t>& values) const
    {
        const int samples = int(values.size());
        fs::create_directories(run.root / "media");
        std::string data;
        auto u16 = [&](uint16_t v) { data.push_back(char(v & 0xff)); data.push_back(char(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xffff)); u16(uint16_t(v >> 16)); };
        const uint32_t bytes = uint32_t(samples) * 4;
        data += "RIFF";
        u32(36 + bytes);
        data += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(2);
        u32(48000);
        u32(48000 * 4);
        u16(4);
        u16(16);
        data += "data";
        u32(bytes);
        for (int16_t value : values) {
            u16(uint16_t(value));
            u16(uint16_t(value));
        }
        run.writeFile(run.root / "media" / name, data);
    }
    // The samples of the written sound, left and right interleaved.
    // Where a colour covers the frame, channels within 1 of it and at least minAlpha opaque.
    static Box covered(const QImage& image, QRgb colour, int minAlpha = 254)
    {
        auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        Box box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (near(c.red(), qRed(colour)) && near(c.green(), qGreen(colour)) && near(c.blue(), qBlue(colour))
                    && c.alpha() >= minAlpha) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        return box;
    }
    static void expectGrey(const QImage& image, int grey, const char* what)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ASSERT_NEAR(c.red(), grey, 1) << what << " (" << x << ", " << y << ")";
                ASSERT_EQ(c.alpha(), 255) << what;
            }
    }
};

TEST_F(ControlRenderTest, AGroupMovesAndZoomsTheLayersOfItsRangeOnly)
{
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    // Frame 0: a group X 100 over a red square, range 1, then a blue square outside it.
    // Frame 1: the same group zoomed to 200 %, no move. Frame 2: an outer group X 100 with
    // every layer below, an inner one X 50 Y 20 around the red square.
    render(sceneHeader(400, 200)
            + object(0, 0, 0, 0, {"グループ制御\nX=100\n対象レイヤー数=1"})
            + object(1, 0, 1, 1, {"グループ制御\n拡大率=200\n対象レイヤー数=1"})
            + object(2, 0, 2, 2, {"グループ制御\nX=100"}) + object(3, 1, 2, 2, {"グループ制御\nX=50\nY=20\n対象レイヤー数=1"})
            + object(4, 1, 0, 1, {square(40, "ff0000"), "標準描画"})
            + object(5, 2, 2, 2, {square(40, "ff0000"), "標準描画"})
            + object(6, 3, 0, 2, {square(20, "0000ff"), "標準描画\nY=60"}),
        0, 2);

    const Box moved = covered(frame(0), red);
    EXPECT_EQ(moved.left, 180 + 100);
    EXPECT_EQ(moved.top, 80);
    EXPECT_EQ(moved.width(), 40);
    EXPECT_EQ(moved.height(), 40);
    const Box outside = covered(frame(0), blue);
    EXPECT_EQ(outside.left, 190) << "the blue square lies beyond the group's range";
    EXPECT_EQ(outside.top, 150);

    // Magnified, the square's edge pixels are half covered.
    const Box zoomed = covered(frame(1), red, 129);
    EXPECT_EQ(zoomed.left, 160);
    EXPECT_EQ(zoomed.top, 60);
    EXPECT_EQ(zoomed.width(), 80);
    EXPECT_EQ(zoomed.height(), 80);

    const Box nested = covered(frame(2), red);
    EXPECT_EQ(nested.left, 180 + 150) << "the inner move adds to the outer one";
    EXPECT_EQ(nested.top, 80 + 20);
    EXPECT_EQ(nested.width(), 40);
    const Box outer = covered(frame(2), blue);
    EXPECT_EQ(outer.left, 190 + 100) << "below the inner range the outer group still holds";
    EXPECT_EQ(outer.top, 150);
}

TEST_F(ControlRenderTest, ATimeControlRepeatsAndDropsTheFramesOfTheLayersInItsRange)
{
    for (int k = 0; k <= 100; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.png", k);
        writeGrey(name, 2 * k);
    }
    const std::string sequence = "画像ファイル\nファイル=" + mediaText("img0000.png") + "\n連番ファイル=1";
    auto project = [&](const std::string& items) {
        return sceneHeader(8, 8) + object(0, 0, 0, 100, {"時間制御(オブジェクト)\n" + items + "\n対象レイヤー数=1"})
            + object(1, 1, 0, 100, {sequence, "標準描画"});
    };
    // The default curve as the program saves it: 0 at the start, 100 at the end.
    const std::string curve = "位置=0,100,直線移動(時間制御),0\n";
    render(project(curve + "繰り返し=2"), 60, 60);
    expectGrey(frame(60), 2 * 19, "repeat 2: local 60 plays image 120 mod 101");

    render(project(curve + "繰り返し=1\nコマ落ち=5"), 7, 7);
    expectGrey(frame(7), 2 * 5, "drop 5 holds image 5 over frames 5 to 9");

    render(project("位置=50"), 30, 30);
    expectGrey(frame(30), 2 * 50, "a constant position freezes the layers");

    // A layer beyond the range plays at the real frame.
    render(sceneHeader(8, 8) + object(0, 0, 0, 100, {"時間制御(オブジェクト)\n" + curve + "繰り返し=2\n対象レイヤー数=1"})
            + object(1, 2, 0, 100, {sequence, "標準描画"}),
        60, 60);
    expectGrey(frame(60), 2 * 60, "beyond the range");
}

TEST_F(ControlRenderTest, ASlowedTimeControlTakesTheValuesBetweenFrames)
{
    // Half speed: frame 1 shows time 0.5 of the layer below, where the moving square's X is 5.
    const QRgb red = qRgb(255, 0, 0);
    render(sceneHeader(200, 40)
            + object(0, 0, 0, 10, {"時間制御(オブジェクト)\n位置=0,50,直線移動(時間制御),0\n対象レイヤー数=1"})
            + object(1, 1, 0, 10, {square(8, "ff0000"), "標準描画\nX=0,100,直線移動,0"}),
        1, 3);
    EXPECT_EQ(covered(frame(1), red).left, 96 + 5);
    EXPECT_EQ(covered(frame(2), red).left, 96 + 10);
    EXPECT_EQ(covered(frame(3), red).left, 96 + 15);
}

TEST_F(ControlRenderTest, AnAudioGroupScalesTheGainsOfTheSoundsInItsRange)
{
    writeConstantWave("half.wav", 16384, 48000);
    const std::string sound = "音声ファイル\nファイル=" + mediaText("half.wav");
    // Volume 50 halves both channels; balance 50 then halves the left once more.
    render(sceneHeader(64, 64) + object(0, 0, 0, 29, {"グループ制御(音声)\n音量=50\n対象レイヤー数=1"})
            + object(1, 1, 0, 29, {sound, "音声再生"}),
        0, 9, true);
    std::vector<float> out = samples();
    ASSERT_EQ(out.size(), size_t(16000 * 2));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.25f) << "sample " << i / 2 << " channel " << i % 2;

    writeConstantWave("quarter.wav", 8192, 48000);
    const std::string quieter = "音声ファイル\nファイル=" + mediaText("quarter.wav");
    render(sceneHeader(64, 64) + object(0, 0, 0, 29, {"グループ制御(音声)\n音量=100\n左右=50"})
            + object(1, 1, 0, 29, {"グループ制御(音声)\n音量=200\n対象レイヤー数=1"})
            + object(2, 2, 0, 29, {quieter, "音声再生"}) + object(3, 3, 0, 29, {quieter, "音声再生"}),
        0, 9, true);
    out = samples();
    ASSERT_EQ(out.size(), size_t(16000 * 2));
    // Layer 2 under both groups: left 0.25 x 0.5 x 2, right 0.25 x 2; layer 3 under the outer
    // one only: left 0.25 x 0.5, right 0.25.
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_FLOAT_EQ(out[i], 0.25f + 0.125f) << "left of sample " << i / 2;
        ASSERT_FLOAT_EQ(out[i + 1], 0.5f + 0.25f) << "right of sample " << i / 2;
    }
}

TEST_F(ControlRenderTest, ATimeControlRemapsTheSoundOfItsRange)
{
    // Sample i of the file holds i / 2 (i / 65536 as a float), so every sample tells where it was read.
    std::vector<int16_t> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i / 2);
    writeWave("ramp.wav", ramp);
    auto project = [&](const std::string& items) {
        return sceneHeader(64, 64) + object(0, 0, 0, 29, {"時間制御(オブジェクト)\n" + items + "\n対象レイヤー数=1"})
            + object(1, 1, 0, 29, {"音声ファイル\nファイル=" + mediaText("ramp.wav"), "音声再生"});
    };
    // Each frame of 1600 samples reads the samples of source frame `source(n)`.
    auto expectFrames = [&](auto source, const char* what) {
        const std::vector<float> out = samples();
        ASSERT_EQ(out.size(), size_t(3 * 1600 * 2)) << what;
        for (size_t n = 0; n < 3; ++n)
            for (size_t j = 0; j < 1600; ++j) {
                const float want = float((size_t(source(int(n))) * 1600 + j) / 2) / 32768.0f;
                ASSERT_FLOAT_EQ(out[(n * 1600 + j) * 2], want) << what << ": frame " << n << " sample " << j;
                ASSERT_FLOAT_EQ(out[(n * 1600 + j) * 2 + 1], want) << what << ": frame " << n << " sample " << j;
            }
    };
    render(project("位置=0,100,直線移動(時間制御),0\n繰り返し=2\nコマ落ち=3"), 0, 2, true);
    expectFrames([](int n) { return 2 * n; }, "repeat 2; sound is never dropped to single frames");

    // Frozen at 14.5 of 29: every frame sounds frame 14.
    render(project("位置=50"), 0, 2, true);
    expectFrames([](int) { return 14; }, "position 50");
}

} // namespace
