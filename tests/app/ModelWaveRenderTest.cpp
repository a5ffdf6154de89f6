// The model and waveform inputs through the real program: tarvok2-render opens a project
// whose objects show an OBJ model and the scene's own sound, drawn by 標準描画.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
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

namespace {

class ModelWaveRenderTest : public TestSupport::RenderFixture {
protected:
    // The rows that hold any visible pixel.
    static std::vector<int> coveredRows(const QImage& image)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }

    // A 48 kHz stereo 16-bit WAV of the given length, silent before loudFrom and half of
    // full scale from there.
    std::string writeHalfScaleWave(const std::string& name, int samples, int loudFrom = 0)
    {
        std::string wave = "RIFF";
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wave += char((v >> (8 * i)) & 0xff);
        };
        put(36 + uint32_t(samples) * 4, 4);
        wave += "WAVEfmt ";
        put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(48000 * 4, 4), put(4, 2), put(16, 2);
        wave += "data";
        put(uint32_t(samples) * 4, 4);
        for (int i = 0; i < samples * 2; ++i)
            put(i / 2 >= loudFrom ? 16384 : 0, 2);
        fs::create_directories(run.root / "media");
        const fs::path path = run.root / "media" / name;
        run.writeFile(path, wave);
        return path.string();
    }
};

TEST_F(ModelWaveRenderTest, ASmallObjModelDrawsIntoTheFrameWhereItsFiltersPlaceIt)
{
    fs::create_directories(run.root / "media");
    // A square of one unit (100 pixels), with both windings so that no culling hides it.
    const fs::path model = run.root / "media" / "square.obj";
    run.writeFile(model,
        "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "vn 0 0 -1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\nf 4/4/2 3/3/2 2/2/2 1/1/2\n");
    const std::string input = "モデルファイル\nファイル=" + model.string();
    render(sceneHeader(200, 200) + object(0, 0, 0, 0, {input, "標準描画"})
            + object(1, 0, 1, 1, {"モデルファイル\nファイル=" + (run.root / "media" / "missing.obj").string(), "標準描画"})
            + object(2, 0, 2, 2, {input, "標準描画", "座標\nX=30\nY=20"})
            + object(3, 0, 3, 3, {input, "標準描画", "拡大率\n拡大率=50"})
            + object(4, 0, 4, 4, {input, "標準描画", "ぼかし\n範囲=20"}),
        0, 4);
    // The filters that place the object move and scale the model; a pixel filter has nothing
    // to work on. Each as the rows and columns the square covers.
    struct Placed {
        int frame, left, right, top, bottom;
    };
    for (const Placed& p : {Placed{2, 80, 179, 70, 169}, Placed{3, 75, 124, 75, 124}, Placed{4, 50, 149, 50, 149}}) {
        const QImage moved = frame(p.frame);
        const std::vector<int> rows = coveredRows(moved);
        ASSERT_FALSE(rows.empty()) << "frame " << p.frame;
        EXPECT_EQ(rows.front(), p.top) << "frame " << p.frame;
        EXPECT_EQ(rows.back(), p.bottom) << "frame " << p.frame;
        const int middle = (p.top + p.bottom) / 2;
        EXPECT_GT(moved.pixelColor(p.left, middle).alpha(), 128) << "frame " << p.frame;
        EXPECT_GT(moved.pixelColor(p.right, middle).alpha(), 128) << "frame " << p.frame;
        EXPECT_LE(moved.pixelColor(p.left - 1, middle).alpha(), 128) << "frame " << p.frame;
        EXPECT_LE(moved.pixelColor(p.right + 1, middle).alpha(), 128) << "frame " << p.frame;
    }
    const QImage out = frame(0);
    EXPECT_GT(out.pixelColor(100, 100).alpha(), 128) << "the middle of the square";
    // One unit is 100 pixels: the square spans 50 to 150 both ways.
    for (const int at : {55, 145}) {
        EXPECT_GT(out.pixelColor(at, 100).alpha(), 128) << at;
        EXPECT_GT(out.pixelColor(100, at).alpha(), 128) << at;
    }
    for (const int at : {45, 155}) {
        EXPECT_EQ(out.pixelColor(at, 100).alpha(), 0) << at;
        EXPECT_EQ(out.pixelColor(100, at).alpha(), 0) << at;
    }
    EXPECT_TRUE(coveredRows(frame(1)).empty()) << "a model that does not load draws nothing";
}

TEST_F(ModelWaveRenderTest, TheWaveformOfASceneWithoutSoundIsItsMiddleLine)
{
    // No file: the scene's own sound, here silence; the frames come out and do not hang.
    render(sceneHeader(200, 100)
            + object(0, 0, 0, 2, {"音声波形表示\n横幅=100\n高さ=50", "標準描画"}),
        0, 2);
    for (int index = 0; index <= 2; ++index) {
        const std::vector<int> rows = coveredRows(frame(index));
        ASSERT_FALSE(rows.empty()) << "frame " << index;
        EXPECT_GE(rows.front(), 48) << "frame " << index;
        EXPECT_LE(rows.back(), 51) << "frame " << index;
    }
}

TEST_F(ModelWaveRenderTest, TheWaveformShowsAFilesSoundOrTheScenesOwn)
{
    // Half scale on both channels: the mono sum 1 at gain 0.25 reaches a quarter of the
    // picture's height above its middle (rows 10 to 20 of 40). The file lasts 1 s (30
    // frames); the object goes on past it.
    const std::string wave = writeHalfScaleWave("half.wav", 48000);
    render(sceneHeader(100, 40)
            + object(0, 0, 0, 39, {"音声波形表示\n横幅=100\n高さ=40\nファイル=" + wave, "標準描画"})
            + object(1, 0, 40, 49, {"音声波形表示\n横幅=100\n高さ=40", "標準描画"})
            + object(2, 1, 40, 49, {"音声ファイル\nファイル=" + wave, "音声再生"}),
        10, 45);
    for (const int index : {10, 45}) {
        const std::vector<int> rows = coveredRows(frame(index));
        ASSERT_FALSE(rows.empty()) << "frame " << index;
        EXPECT_GE(rows.front(), 9) << "frame " << index;
        EXPECT_LE(rows.front(), 11) << "frame " << index;
        EXPECT_GE(rows.back(), 20) << "frame " << index;
        EXPECT_LE(rows.back(), 21) << "frame " << index;
    }
    EXPECT_TRUE(coveredRows(frame(35)).empty()) << "past the file's end there is no sound to show";
}

TEST_F(ModelWaveRenderTest, BackwardsTheWaveformStartsFromTheFilesEnd)
{
    // Silent for its first half second, loud for the second.
    const std::string wave = writeHalfScaleWave("rise.wav", 48000, 24000);
    render(sceneHeader(100, 40)
            + object(0, 0, 0, 29, {"音声波形表示\n横幅=100\n高さ=40\nファイル=" + wave, "標準描画"})
            + object(1, 0, 30, 59, {"音声波形表示\n横幅=100\n高さ=40\n再生速度=-100\nファイル=" + wave, "標準描画"}),
        0, 31);
    const std::vector<int> forwards = coveredRows(frame(0));
    const std::vector<int> backwards = coveredRows(frame(31));
    ASSERT_FALSE(forwards.empty());
    ASSERT_FALSE(backwards.empty());
    EXPECT_GE(forwards.front(), 19) << "forwards the first frame is silent: the middle line";
    // Backwards a frame sounds from the place of the frame before down to its own: the first
    // frame's sound lies past the file's end (nothing to show), the second is its loud end.
    EXPECT_TRUE(coveredRows(frame(30)).empty());
    EXPECT_LE(backwards.front(), 11) << "backwards the second frame is the file's loud end";
}

} // namespace
