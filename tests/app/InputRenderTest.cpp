// The picture inputs through the real program: tarvok2-render opens a project whose objects
// show image files, numbered sequences, figures, the frame so far, the previous object,
// object scripts and another scene played slower, drawn by 標準描画, and writes the frames out;
// the sound mixed so far, played again by an audio buffer; and the sound of another scene,
// played through a scene object.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/ProgramRun.h"
#include "app/RenderFixture.h"
#include "app/ProjectText.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;
using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

class InputRenderTest : public TestSupport::RenderFixture {
protected:
    fs::path media(const std::string& name) const { return run.root / "media" / name; }
    std::string mediaText(const std::string& name) const { return media(name).string(); }
    void writeGrey(const std::string& name, int grey, int side = 8) const
    {
        fs::create_directories(run.root / "media");
        QImage image(side, side, QImage::Format_RGBA8888);
        image.fill(QColor(grey, grey, grey));
        ASSERT_TRUE(image.save(QString::fromStdString(mediaText(name)), "PNG"));
    }
    static void expectGrey(const QImage& image, int grey, const char* what)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ASSERT_NEAR(c.red(), grey, 1) << what << " (" << x << ", " << y << ")";
                ASSERT_NEAR(c.green(), grey, 1) << what;
                ASSERT_NEAR(c.blue(), grey, 1) << what;
                ASSERT_EQ(c.alpha(), 255) << what;
            }
    }
    // Where the frame is more than half covered.
    static Box covered(const QImage& image, int fromX = 0, int toX = -1)
    {
        Box box;
        if (toX < 0)
            toX = image.width() - 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = fromX; x <= toX; ++x)
                if (image.pixelColor(x, y).alpha() > 128) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
};

TEST_F(InputRenderTest, AnImageFileIsDrawnOneToOneWithItsExactPixels)
{
    fs::create_directories(run.root / "media");
    QImage image(64, 64, QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, QColor(x * 4, y * 4, (x * 7 + y * 13) & 255));
    ASSERT_TRUE(image.save(QString::fromStdString(mediaText("picture.png")), "PNG"));
    render(sceneHeader(100, 80) + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + mediaText("picture.png"), "標準描画"}),
        0, 0);
    const QImage out = frame(0);
    ASSERT_EQ(out.width(), 100);
    // Centred: columns 18 to 81, rows 8 to 71; nothing around it.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor got = out.pixelColor(x, y);
            const bool inside = x >= 18 && x < 82 && y >= 8 && y < 72;
            if (!inside) {
                ASSERT_EQ(got.alpha(), 0) << x << "," << y;
                continue;
            }
            const QColor want = image.pixelColor(x - 18, y - 8);
            ASSERT_NEAR(got.red(), want.red(), 1) << x << "," << y;
            ASSERT_NEAR(got.green(), want.green(), 1) << x << "," << y;
            ASSERT_NEAR(got.blue(), want.blue(), 1) << x << "," << y;
            ASSERT_EQ(got.alpha(), 255) << x << "," << y;
        }
}

TEST_F(InputRenderTest, AShrunkImageAveragesEachPixelsFootprintWhileOneToOneSamplesItsTexels)
{
    // Columns of one white texel in four. Shrunk to a quarter, a pixel covers four columns
    // and the averaged footprint (3 x 3 filtered samples) gives 255 x 5/6 / 3 = 70.8; a plain
    // filtered sample at the pixel's centre would fall between two black columns. At full
    // size the pattern stays. The draw leaves its footprint code out only when nothing is
    // shrunk, which the first case would catch if it got that wrong.
    fs::create_directories(run.root / "media");
    QImage image(64, 64, QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, x % 4 == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(mediaText("columns.png")), "PNG"));
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + mediaText("columns.png"), "標準描画\n拡大率=25.000"})
            + object(1, 1, 1, 1, {"画像ファイル\nファイル=" + mediaText("columns.png"), "標準描画"}),
        0, 1);
    const QImage shrunk = frame(0);
    // The quarter-size picture covers pixels 24 to 39; its inner pixels are checked.
    for (int y = 25; y < 39; ++y)
        for (int x = 25; x < 39; ++x)
            ASSERT_NEAR(shrunk.pixelColor(x, y).red(), 71, 2) << x << "," << y;
    const QImage full = frame(1);
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(full.pixelColor(x, 32).red(), x % 4 == 0 ? 255 : 0) << x;
}

TEST_F(InputRenderTest, APictureBetweenPixelsCoversItsOwnWidth)
{
    // A white 20 px square on a 200 px frame: at X 10 it covers columns 100 to 119; between
    // pixels its first and last columns share the column the offset cuts, and each row still
    // holds 20 pixels of it.
    writeGrey("square.png", 255, 20);
    struct Case {
        const char* x;
        int first;           // the first column it reaches
        double firstCovered; // how much of it
        double lastCovered;  // and of the column 20 further on
    };
    const Case cases[] = {{"10.00", 100, 1.0, 0.0}, {"10.33", 100, 0.67, 0.33}, {"10.50", 100, 0.5, 0.5},
        {"10.67", 100, 0.33, 0.67}, {"-30.25", 59, 0.25, 0.75}};
    std::string project = sceneHeader(200, 40);
    for (int n = 0; n < int(std::size(cases)); ++n)
        project += object(n, 0, n, n, {"画像ファイル\nファイル=" + mediaText("square.png"), std::string("標準描画\nX=") + cases[n].x});
    render(project, 0, int(std::size(cases)) - 1);
    for (int n = 0; n < int(std::size(cases)); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string("X=") + c.x);
        const QImage out = frame(n);
        double row = 0;
        for (int x = 0; x < out.width(); ++x)
            row += out.pixelColor(x, 20).alphaF();
        EXPECT_NEAR(row, 20.0, 0.02);
        EXPECT_EQ(out.pixelColor(c.first - 1, 20).alpha(), 0);
        EXPECT_NEAR(out.pixelColor(c.first, 20).alphaF(), c.firstCovered, 0.01);
        EXPECT_NEAR(out.pixelColor(c.first + 20, 20).alphaF(), c.lastCovered, 0.01);
        EXPECT_EQ(out.pixelColor(c.first + 21, 20).alpha(), 0);
    }
}

TEST_F(InputRenderTest, ANumberedSequenceShowsTheImageOfEachFrame)
{
    for (int k = 0; k <= 100; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.png", k);
        writeGrey(name, 2 * k);
    }
    const std::string project = sceneHeader(8, 8)
        + object(0, 0, 0, 100, {"画像ファイル\nファイル=" + mediaText("img0000.png") + "\n連番ファイル=1", "標準描画"});
    render(project, 60, 60);
    expectGrey(frame(60), 120, "frame 60");

    fs::remove(media("img0003.png"));
    render(project, 3, 3);
    expectGrey(frame(3), 4, "frame 3 without img0003");

    writeGrey("a9.png", 90);
    writeGrey("a10.png", 100);
    writeGrey("logo.png", 200);
    render(sceneHeader(8, 8)
            + object(0, 0, 0, 20, {"画像ファイル\nファイル=" + mediaText("a9.png") + "\n連番ファイル=1", "標準描画"})
            + object(1, 0, 21, 30, {"画像ファイル\nファイル=" + mediaText("logo.png") + "\n連番ファイル=1", "標準描画"}),
        9, 25);
    expectGrey(frame(9), 90, "a9");
    expectGrey(frame(10), 100, "a10 continues a9");
    expectGrey(frame(20), 100, "a10 to the end");
    expectGrey(frame(25), 200, "logo");
}

TEST_F(InputRenderTest, FiguresFillTheSceneTakeTheirAspectAndAnUnreadableSvgDrawsNothing)
{
    fs::create_directories(run.root / "media");
    run.writeFile(media("broken.svg"), "<svg this is not");
    render(sceneHeader(200, 200) + object(0, 0, 0, 0, {"図形\n図形の種類=背景\n色=336699", "標準描画"})
            + object(1, 0, 1, 1, {"図形\n図形の種類=四角形\nサイズ=100\n縦横比=50", "標準描画"})
            + object(2, 0, 2, 2, {"図形\n図形の種類=背景\n色=336699", "標準描画"})
            + object(3, 1, 2, 2, {"図形\n図形の種類=" + mediaText("broken.svg"), "標準描画"}),
        0, 2);
    for (int index : {0, 2}) {
        const QImage out = frame(index);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor c = out.pixelColor(x, y);
                ASSERT_EQ(c.rgba(), QColor(0x33, 0x66, 0x99).rgba()) << "frame " << index << " (" << x << ", " << y << ")";
            }
    }
    const Box box = covered(frame(1));
    EXPECT_EQ(box.width(), 50);
    EXPECT_EQ(box.height(), 100);
    EXPECT_EQ(box.left, 75);
    EXPECT_EQ(box.top, 50);
}

TEST_F(InputRenderTest, AnSvgFigureTakesTheChosenColourOnlyWhenItIsDrawnInOneColour)
{
    // Left half and right half of a 100 x 100 document, drawn red over the whole frame.
    // Unfilled shapes are black like black fills, so a black document takes the colour
    // everywhere; a document of black and blue keeps both.
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        QColor wantLeft, wantRight;
    } cases[] = {
        {"black-and-bare", R"(fill="#000000")", "", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"bare", "", "", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"blue", R"(fill="#0000ff")", R"(style="fill:blue")", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"black-and-blue", R"(fill="black")", R"(fill="#0000ff")", QColor(0, 0, 0), QColor(0, 0, 255)},
        {"blue-and-bare", R"(fill="#0000ff")", "", QColor(255, 0, 0), QColor(0, 0, 0)},
    };
    fs::create_directories(run.root / "media");
    std::string project = sceneHeader(100, 100);
    int index = 0;
    for (const Case& c : cases) {
        const std::string file = std::string(c.name) + ".svg";
        run.writeFile(media(file),
            std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)")
                + R"(<rect width="50" height="100" )" + c.left + "/>" + R"(<rect x="50" width="50" height="100" )"
                + c.right + "/></svg>");
        project += object(index, 0, index, index, {"図形\n図形の種類=" + mediaText(file) + "\n色=ff0000", "標準描画"});
        ++index;
    }
    render(project, 0, index - 1);
    index = 0;
    for (const Case& c : cases) {
        const QImage out = frame(index++);
        for (auto [x, want] : {std::pair{20, c.wantLeft}, std::pair{80, c.wantRight}}) {
            const QColor got = out.pixelColor(x, 50);
            EXPECT_EQ(got.rgba(), want.rgba()) << c.name << " at x " << x << ": " << got.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST_F(InputRenderTest, AnSvgFigurePlacesItsViewBoxAsItsPreserveAspectRatioSays)
{
    // A 10 x 10 view box whose left half is filled, drawn as a 50 x 100 figure in the
    // middle of a 100 x 100 frame (columns 25 to 74).
    struct Case {
        const char* preserve;
        Box want;
    } cases[] = {
        {nullptr, {25, 25, 49, 74}},
        {"xMidYMid", {25, 25, 49, 74}},
        {"not an alignment", {25, 25, 49, 74}},
        {"none", {25, 0, 49, 99}},
        {"xMidYMin", {25, 0, 49, 49}},
        {"defer xMaxYMax meet", {25, 50, 49, 99}},
        {"xMinYMid slice", {25, 0, 74, 99}},
        {"xMaxYMid slice", {}},
    };
    fs::create_directories(run.root / "media");
    std::string project = sceneHeader(100, 100);
    int index = 0;
    for (const Case& c : cases) {
        const std::string file = "aspect" + std::to_string(index) + ".svg";
        const std::string preserve = c.preserve ? std::string(R"( preserveAspectRatio=")") + c.preserve + "\"" : "";
        run.writeFile(media(file), R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10")" + preserve
                + R"(><rect width="5" height="10"/></svg>)");
        project += object(index, 0, index, index,
            {"図形\n図形の種類=" + mediaText(file) + "\nサイズ=100\n縦横比=50", "標準描画"});
        ++index;
    }
    render(project, 0, index - 1);
    index = 0;
    for (const Case& c : cases) {
        const Box got = covered(frame(index++));
        const char* name = c.preserve ? c.preserve : "(none given)";
        EXPECT_EQ(got.left, c.want.left) << name;
        EXPECT_EQ(got.top, c.want.top) << name;
        EXPECT_EQ(got.right, c.want.right) << name;
        EXPECT_EQ(got.bottom, c.want.bottom) << name;
    }
}

TEST_F(InputRenderTest, AClearedFrameBufferLeavesTheLayersBelowOnlyInItsOwnDrawing)
{
    render(sceneHeader(40, 20) + object(0, 0, 0, 1, {"図形\n図形の種類=背景\n色=ff0000", "標準描画"})
            + object(1, 1, 0, 0, {"フレームバッファ\nフレームバッファをクリア=1", "標準描画\nX=10"})
            + object(2, 1, 1, 1, {"フレームバッファ", "標準描画\nX=10"})
            + object(3, 0, 2, 2, {TestSupport::square(10, "ff0000"), "標準描画"})
            + object(4, 1, 2, 2, {"フレームバッファ\nアルファチャンネルを維持=0", "標準描画\nX=10"}),
        0, 2);
    // Without its alpha the copy is opaque: black where the frame was empty, over the square.
    const QImage opaque = frame(2);
    for (const auto& [x, want] : {std::pair{5, QColor(0, 0, 0, 0)}, std::pair{12, QColor(0, 0, 0)},
             std::pair{20, QColor(0, 0, 0)}, std::pair{30, QColor(255, 0, 0)}, std::pair{37, QColor(0, 0, 0)}}) {
        const QColor got = opaque.pixelColor(x, 10);
        EXPECT_EQ(got.alpha() == 0 ? 0u : got.rgba(), want.alpha() == 0 ? 0u : want.rgba()) << "opaque copy at x " << x;
    }
    const QImage cleared = frame(0);
    const QImage kept = frame(1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const QColor c = cleared.pixelColor(x, y);
            if (x < 10)
                ASSERT_EQ(c.alpha(), 0) << "cleared (" << x << ", " << y << ")";
            else
                ASSERT_EQ(c.rgba(), QColor(255, 0, 0).rgba()) << "copy (" << x << ", " << y << ")";
            ASSERT_EQ(kept.pixelColor(x, y).rgba(), QColor(255, 0, 0).rgba()) << "not cleared (" << x << ", " << y << ")";
        }
}

// A constant sound of 1/4 under an audio buffer played at half volume: the buffer that
// clears the mix is heard alone (1/8); the one that keeps it adds to it (3/8); after it the
// sound below plays on its own.
TEST_F(InputRenderTest, AnAudioBufferCopiesTheSoundBelowAndClearsItWhenAsked)
{
    const fs::path movie = run.root / "media" / "tracks.avi";
    ASSERT_TRUE(TestSupport::writeThreeTrackAvi(movie)) << "ffmpeg could not make the movie";
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 29, {"音声ファイル\nファイル=" + movie.string() + "\nトラック=1", "音声再生"})
            + object(1, 1, 0, 9, {"オーディオバッファ", "音声再生\n音量=50"})
            + object(2, 1, 10, 19, {"オーディオバッファ\nオーディオバッファをクリア=0", "音声再生\n音量=50"}),
        0, 29, true);
    const std::vector<float> out = samples();
    ASSERT_EQ(out.size(), size_t(30 * 1600 * 2));
    const float want[3] = {0.125f, 0.375f, 0.25f};
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], want[i / 2 / 1600 / 10], 1e-4) << "sample " << i / 2 << " channel " << i % 2;
}

TEST_F(InputRenderTest, ThePreviousObjectRepeatsTheFilteredImageOfTheObjectBelow)
{
    render(sceneHeader(100, 40)
            + object(0, 0, 0, 0, {"図形\n図形の種類=四角形\nサイズ=10\n色=ffffff", "標準描画\nX=-25",
                                     "縁取り\nサイズ=5\nぼかし=0\n縁色=ff0000"})
            + object(1, 1, 0, 0, {"直前オブジェクト", "標準描画\nX=25"})
            + object(2, 0, 1, 1, {"直前オブジェクト", "標準描画"}),
        0, 1);
    const QImage out = frame(0);
    const Box left = covered(out, 0, 49);
    const Box right = covered(out, 50, 99);
    EXPECT_GE(left.width(), 20) << "the border widened the picture";
    EXPECT_EQ(right.width(), left.width());
    EXPECT_EQ(right.height(), left.height());
    EXPECT_EQ(right.left - left.left, 50);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const QColor a = out.pixelColor(x, y);
            const QColor b = out.pixelColor(x + 50, y);
            ASSERT_NEAR(a.red(), b.red(), 1) << x << "," << y;
            ASSERT_NEAR(a.green(), b.green(), 1) << x << "," << y;
            ASSERT_NEAR(a.alpha(), b.alpha(), 1) << x << "," << y;
        }
    const Box lowest = covered(frame(1));
    EXPECT_LT(lowest.right, 0) << "at the lowest layer there is nothing before it";
}

TEST_F(InputRenderTest, AnObjectScriptThatFailsAfterBuildingItsPictureShowsNothing)
{
    // Two object scripts of the user's, trusted: one builds a red square and then fails.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const fs::path scripts = run.dataFolder() / "Script";
    run.writeFile(scripts / "Square.obj2", "obj.load('figure', '四角形', 0xff0000, 40)\n");
    run.writeFile(scripts / "Broken.obj2", "obj.load('figure', '四角形', 0xff0000, 40)\nerror('after the square')\n");
    std::string trust;
    for (const char* name : {"Square.obj2", "Broken.obj2"}) {
        fs::permissions(scripts / name, fs::perms::owner_read | fs::perms::owner_write);
        trust += std::string("[") + name + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((scripts / name).string())
            + "\r\n";
    }
    fs::permissions(scripts, fs::perms::owner_all);
    run.writeFile(run.dataFolder() / "module.ini", trust);
    render(sceneHeader(64, 64) + object(0, 0, 0, 0, {"Square", "標準描画"}) + object(1, 0, 1, 1, {"Broken", "標準描画"}),
        0, 1);
    const Box square = covered(frame(0));
    EXPECT_EQ(square.width(), 40) << "the working script draws";
    EXPECT_EQ(frame(0).pixelColor(32, 32), QColor(255, 0, 0));
    EXPECT_LT(covered(frame(1)).right, 0) << "the failing script's square is not drawn";
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("[Effect::ScriptInput::inputVideo] script exception: "), std::string::npos) << log;
    EXPECT_NE(log.find("after the square"), std::string::npos) << log;
}

TEST_F(InputRenderTest, ASceneAtHalfSpeedShowsEachOfItsFramesTwice)
{
    // Scene 1 has 30 frames; in its frame n a red square stands at x = 15 + 10 n. Scene 0
    // shows it at 再生速度 50 over 60 frames: frame f shows the nested frame at f / 2, a
    // half rounded up, so every nested frame after the first shows twice.
    const std::string nested = "[scene.1]\nscene=1\nname=動く\nvideo.width=320\nvideo.height=20\nvideo.rate=30\n"
                               "video.scale=1\naudio.rate=48000\n";
    std::string moving = object(1, 0, 0, 29,
        {"図形\n図形の種類=四角形\nサイズ=4\n色=ff0000", "標準描画\nX=-145,145,直線移動,0"});
    moving.insert(moving.find("layer="), "scene=1\n");
    render(sceneHeader(320, 20) + nested + object(0, 0, 0, 59, {"シーン\n再生速度=50.00\nシーン=1", "標準描画"})
            + moving,
        0, 59);
    std::string shown;
    for (int f = 0; f < 60; ++f) {
        const Box square = covered(frame(f));
        const int n = square.right < 0 ? -1 : ((square.left + square.right) / 2 - 15 + 5) / 10;
        shown += " " + std::to_string(n);
    }
    std::string expected;
    for (int f = 0; f < 60; ++f)
        expected += " " + std::to_string(std::min((f + 1) / 2, 29));
    EXPECT_EQ(shown, expected);
}

// A 16-bit stereo WAV of 48 kHz whose every sample differs from its neighbours for
// thousands of samples around it: the left channel steps by 7919 modulo 60000, the right is
// its negation. A sound shifted by even one sample, or a piece of it repeated, shows.
std::vector<int16_t> writeSteppedSound(const fs::path& path, int samples)
{
    std::vector<int16_t> left(static_cast<size_t>(samples));
    std::string data = "RIFF";
    auto u16 = [&](uint16_t v) { data.push_back(char(v & 0xff)); data.push_back(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xffff)); u16(uint16_t(v >> 16)); };
    u32(36 + uint32_t(samples) * 4);
    data += "WAVEfmt ";
    for (uint32_t v : {16u, 1u | (2u << 16), 48000u, 48000u * 4, 4u | (16u << 16)})
        u32(v);
    data += "data";
    u32(uint32_t(samples) * 4);
    for (int i = 0; i < samples; ++i) {
        left[size_t(i)] = int16_t(int64_t(i) * 7919 % 60000 - 30000);
        u16(uint16_t(left[size_t(i)]));
        u16(uint16_t(int16_t(-left[size_t(i)])));
    }
    std::ofstream(path, std::ios::binary) << data;
    return left;
}

// The picture of the scene object is drawn beside its sound: the sound once went silent for
// a frame now and then (a few runs in fifty beside other programs) while the picture's
// worker re-read the scene's length, which passed through 0 on the way.
TEST_F(InputRenderTest, ASceneSoundPlaysSampleForSampleAcrossItsSecondsAndIsSilentPastItsEnd)
{
    // Both scenes at 30000/1001 frames a second and 48 kHz: frames have 1601 or 1602 samples
    // and the scene's seconds begin inside frames (the second one 1554 samples into frame
    // 29). Scene 1 plays the sound over frames 0-99; scene 0 shows scene 1 over frames
    // 0-199, so the scene's sound comes in one-second pieces assembled from its frames, and
    // after frame 99 the scene has nothing more to play.
    const std::vector<int16_t> sound = writeSteppedSound(run.root / "stepped.wav", 48000 * 6);
    const std::string nested = "[scene.1]\nscene=1\nname=音\nvideo.width=64\nvideo.height=36\nvideo.rate=30000\n"
                               "video.scale=1001\naudio.rate=48000\n";
    std::string playing = object(1, 0, 0, 99, {"音声ファイル\nファイル=" + (run.root / "stepped.wav").string(), "音声再生"});
    playing.insert(playing.find("layer="), "scene=1\n");
    render(sceneHeader(64, 36, 30000, 1001) + nested + object(0, 0, 0, 199, {"シーン\nシーン=1", "映像再生"}) + playing,
        0, 130, true);
    // The first sample of frame f: 48000 f 1001 / 30000, rounded.
    auto firstSample = [](int64_t f) { return int64_t(std::llround(48000.0 * double(f) * 1001.0 / 30000.0)); };
    const std::vector<float> out = samples();
    ASSERT_EQ(out.size(), size_t(firstSample(131)) * 2);
    const int64_t end = firstSample(100);
    int64_t wrong = 0, firstWrong = -1;
    for (int64_t i = 0; i < firstSample(131); ++i) {
        const float expected = i < end ? float(sound[size_t(i)]) / 32768.0f : 0.0f;
        if (std::abs(out[size_t(2 * i)] - expected) > 1e-4f || std::abs(out[size_t(2 * i + 1)] + expected) > 1e-4f) {
            if (firstWrong < 0)
                firstWrong = i;
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong sample " << firstWrong << " (second " << firstWrong / 48000 << ")";
}

} // namespace
