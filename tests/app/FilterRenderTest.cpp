// Built-in filters through the real program: tarvok2-render draws figures with the clipping,
// mask, colour and partial filters, a square cut by オブジェクト分割 into tiles, each shrunk by
// a later 拡大率 about its own middle, a square moved and faded by 座標 and 透明度, and a
// picture of every grey keyed by a grey クロマキー, squares recoloured, wrapped round a centre
// and resized by the colour and shape filters, squares shaken, faded, wiped and drawn off-screen
// by their own time, and writes the frames out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;
using TestSupport::square;

namespace {

// A second 200 x 100 scene of the given name, and an object placed in it.
std::string secondScene(const std::string& name)
{
    return "[scene.1]\nscene=1\nname=" + name + "\nvideo.width=200\nvideo.height=100\nvideo.rate=30\n"
           "video.scale=1\naudio.rate=48000\n";
}

std::string inSecondScene(std::string object)
{
    object.insert(object.find("layer="), "scene=1\n");
    return object;
}

class FilterRenderTest : public TestSupport::RenderFixture {
protected:
    // The pixel's colour within 2 of (r, g, b), opaque.
    static ::testing::AssertionResult is(const QImage& image, int x, int y, int r, int g, int b)
    {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2
            && c.alpha() == 255)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << c.red() << ", " << c.green()
                                             << ", " << c.blue() << ", " << c.alpha();
    }
    static bool transparent(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() == 0; }
};

TEST_F(FilterRenderTest, FiltersOnAFigureClipMaskAndRecolourIt)
{
    // A white 60 x 60 square in the middle of 200 x 100 (70..129, 20..79), per frame:
    // 0 クリッピング 左 20, kept in place; 1 マスク 円 40; 2 拡張色設定 after the figure;
    // 3 単色化 red.
    render(sceneHeader(200, 100)
            + object(0, 0, 0, 0, {square(60, "ffffff"), "標準描画", "クリッピング\n左=20"})
            + object(1, 0, 1, 1, {square(60, "ffffff"), "標準描画", "マスク\nサイズ=40"})
            + object(2, 0, 2, 2, {square(60, "ffffff"), "標準描画", "拡張色設定\nR=0\nG=0\nB=255"})
            + object(3, 0, 3, 3, {square(60, "ffffff"), "標準描画", "単色化\n色=ff0000\n輝度を保持する=0"}),
        0, 3);
    const QImage clipped = frame(0);
    EXPECT_TRUE(transparent(clipped, 75, 50)) << "the left margin is cut";
    EXPECT_TRUE(is(clipped, 95, 50, 255, 255, 255));
    EXPECT_TRUE(is(clipped, 125, 50, 255, 255, 255)) << "the rest stays where it was";
    EXPECT_TRUE(transparent(clipped, 135, 50));

    const QImage masked = frame(1);
    EXPECT_TRUE(is(masked, 100, 50, 255, 255, 255));
    EXPECT_TRUE(transparent(masked, 73, 23)) << "outside the circle";

    EXPECT_TRUE(is(frame(2), 100, 50, 0, 0, 255)) << "the figure's colour comes from the expanded colour";
    EXPECT_TRUE(is(frame(3), 100, 50, 255, 0, 0));
}

TEST_F(FilterRenderTest, AGlowGrowsThePictureAroundItWithoutMovingIt)
{
    // A 20 x 20 square in the middle of 200 x 100 (90..109, 40..59) under 発光 of spread 10:
    // the picture grows by 10 on every side with the square kept in its middle. Frame 0 adds
    // no light, so the square alone shows where it was; frame 1 lights the white square, and
    // its halo reaches past the square's own edges.
    render(sceneHeader(200, 100) + object(0, 0, 0, 0, {square(20, "0000ff"), "標準描画", "発光\n強さ=0\n拡散=10"})
            + object(1, 0, 1, 1, {square(20, "ffffff"), "標準描画", "発光\n強さ=100\n拡散=10\nしきい値=0"}),
        0, 1);
    const QImage plain = frame(0);
    for (int y = 30; y < 70; ++y)
        for (int x = 80; x < 120; ++x) {
            if (x >= 90 && x < 110 && y >= 40 && y < 60)
                ASSERT_TRUE(is(plain, x, y, 0, 0, 255));
            else
                ASSERT_TRUE(transparent(plain, x, y)) << x << ", " << y;
        }
    const QImage lit = frame(1);
    EXPECT_TRUE(is(lit, 100, 50, 255, 255, 255));
    EXPECT_GT(lit.pixelColor(112, 50).alpha(), 0) << "the halo right of the square";
    EXPECT_GT(lit.pixelColor(87, 50).alpha(), 0) << "the halo left of the square";
    EXPECT_NEAR(lit.pixelColor(112, 50).alpha(), lit.pixelColor(87, 50).alpha(), 2) << "centred";
    EXPECT_TRUE(transparent(lit, 100, 20)) << "past the grown picture";
}

TEST_F(FilterRenderTest, AClippingObjectClipsByItsShapeWhateverItsColour)
{
    // Per frame: a blue ground, a 40 x 40 clipping square of one colour over it and a red
    // 60 x 60 square above, which the clipping square cuts away where it covers (80..119,
    // 30..69): there the ground shows, in the measure of the square's own opacity.
    struct Case {
        const char* colour;
        int opacity; // percent
    };
    const Case cases[] = {{"ffffff", 100}, {"00ff00", 100}, {"0000ff", 100}, {"800000", 100}, {"00ff00", 50}};
    std::string text = sceneHeader(200, 100);
    int index = 0;
    for (int f = 0; f < int(std::size(cases)); ++f) {
        std::string clipping = object(index + 1, 1, f, f,
            {square(40, cases[f].colour), "標準描画\n透明度=" + std::to_string(100 - cases[f].opacity)});
        clipping.insert(clipping.find("[", 1), "clipping=1\n");
        text += object(index, 0, f, f, {square(400, "0000ff"), "標準描画"}) + clipping
            + object(index + 2, 2, f, f, {square(60, "ff0000"), "標準描画"});
        index += 3;
    }
    render(text, 0, int(std::size(cases)) - 1);
    for (int f = 0; f < int(std::size(cases)); ++f) {
        SCOPED_TRACE(std::string(cases[f].colour) + " at " + std::to_string(cases[f].opacity) + "%");
        const QImage image = frame(f);
        const int m = (255 * cases[f].opacity + 50) / 100;
        EXPECT_TRUE(is(image, 100, 50, 255 - m, 0, m));
        EXPECT_TRUE(is(image, 75, 50, 255, 0, 0)) << "outside the shape the red square stays";
        EXPECT_TRUE(is(image, 20, 50, 0, 0, 255));
    }
}

TEST_F(FilterRenderTest, MaskTakesItsShapeFromAnotherScene)
{
    // Scene 1 ("穴") holds a white 40 x 40 square in its middle; scene 0 shows a white 60 x 60
    // square through it, the mask drawn at its own size (サイズ = the scene's longer side).
    const std::string masked = inSecondScene(object(1, 0, 0, 0, {square(40, "ffffff"), "標準描画"}));
    render(sceneHeader(200, 100) + secondScene("穴")
            + object(0, 0, 0, 0, {square(60, "ffffff"), "標準描画", "マスク\nマスクの種類=穴\nサイズ=200"}) + masked,
        0, 0);
    const QImage image = frame(0);
    EXPECT_TRUE(is(image, 100, 50, 255, 255, 255));
    EXPECT_TRUE(is(image, 83, 33, 255, 255, 255)) << "inside the 40 x 40 hole";
    EXPECT_TRUE(transparent(image, 75, 25)) << "the square outside the hole";
}

// With シーンの長さを合わせる the mask scene runs over the object's length: scene 1 lasts 120
// frames and holds its hole only from frame 60 on; the masked object lasts 60 frames, so its
// frame 30 shows scene 1's frame 60 (the hole) and its frame 20 scene 1's frame 40 (none).
// Without the check frame 30 shows scene 1's frame 30, which has no hole either.
TEST_F(FilterRenderTest, AMaskSceneStretchedToTheObjectsLengthRunsAtItsPace)
{
    const std::string scene1 = secondScene("穴") + inSecondScene(object(1, 0, 60, 119, {square(40, "ffffff"), "標準描画"}));
    const std::string mask = "マスク\nマスクの種類=穴\nサイズ=200\nシーンの長さを合わせる=";
    struct Case {
        const char* check;
        int frame;
        bool hole;
    } cases[] = {{"1", 30, true}, {"1", 20, false}, {"0", 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("check ") + c.check + " at frame " + std::to_string(c.frame));
        render(sceneHeader(200, 100) + object(0, 0, 0, 59, {square(60, "ffffff"), "標準描画", mask + c.check}) + scene1,
            c.frame, c.frame);
        const QImage image = frame(c.frame);
        if (c.hole)
            EXPECT_TRUE(is(image, 100, 50, 255, 255, 255));
        else
            EXPECT_TRUE(transparent(image, 100, 50));
        EXPECT_TRUE(transparent(image, 75, 25)) << "the square outside the hole";
    }
}

// A mask from an image file; from a buffer a script keeps under a name, written "*" and the
// name; and none where no buffer has the name or the scene named is the root scene. Frame 0:
// the file, whose left half is white; frame 1: the buffer that a circle's script keeps (the
// circle drawn aside); frames 2 and 3: no mask, the whole square.
TEST_F(FilterRenderTest, MaskTakesItsShapeFromAFileOrANamedBuffer)
{
    QImage half(40, 40, QImage::Format_RGBA8888);
    half.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            half.setPixelColor(x, y, Qt::white);
    const std::string file = (run.root / "half.png").string();
    ASSERT_TRUE(half.save(QString::fromStdString(file)));
    std::string header = sceneHeader(200, 100);
    header.insert(header.find("video.width"), "name=Root\n");
    const auto masked = [](int index, int frame, const std::string& source) {
        return object(index, 1, frame, frame, {square(60, "ffffff"), "標準描画", "マスク\nマスクの種類=" + source + "\nサイズ=40"});
    };
    render(header + masked(0, 0, file)
            + object(1, 0, 1, 1,
                {"図形\n図形の種類=円\nサイズ=40\n色=ffffff", "スクリプト制御\nスクリプト=obj.copybuffer('cache:ABC', 'obj')",
                    "標準描画\nX=-75"})
            + masked(2, 1, "*cache:ABC") + masked(3, 2, "*cache:NONE") + masked(4, 3, "Root"),
        0, 3);
    const QImage fromFile = frame(0);
    EXPECT_TRUE(is(fromFile, 85, 50, 255, 255, 255)) << "the file's white half";
    EXPECT_TRUE(transparent(fromFile, 115, 50)) << "the file's clear half";
    EXPECT_TRUE(transparent(fromFile, 75, 50)) << "outside the mask";
    const QImage fromBuffer = frame(1);
    EXPECT_TRUE(is(fromBuffer, 100, 50, 255, 255, 255));
    EXPECT_TRUE(transparent(fromBuffer, 84, 34)) << "outside the kept circle";
    EXPECT_TRUE(is(fromBuffer, 25, 50, 255, 255, 255)) << "the circle itself, drawn aside";
    for (int f : {2, 3}) {
        EXPECT_TRUE(is(frame(f), 72, 22, 255, 255, 255)) << "frame " << f << ": no mask";
        EXPECT_TRUE(is(frame(f), 100, 50, 255, 255, 255)) << "frame " << f;
    }
}

TEST_F(FilterRenderTest, DisplacementTakesItsMapFromAnotherScene)
{
    // Scene 1 ("赤") is all red: as a map it moves every pixel's content by 変形X. The white
    // 60 x 60 square (70..129) then shows its own columns 20 px further right, so its last
    // 20 columns have nothing to show.
    const std::string map = inSecondScene(object(1, 0, 0, 0, {square(200, "ff0000"), "標準描画"}));
    render(sceneHeader(200, 100) + secondScene("赤")
            + object(0, 0, 0, 0,
                {square(60, "ffffff"), "標準描画",
                    "ディスプレイスメントマップ\nマップの種類=赤\nサイズ=200\nぼかし=0\n変形X=20"})
            + map,
        0, 0);
    const QImage image = frame(0);
    EXPECT_TRUE(is(image, 75, 50, 255, 255, 255));
    EXPECT_TRUE(is(image, 105, 50, 255, 255, 255));
    EXPECT_TRUE(transparent(image, 115, 50)) << "moved out of the square";
    EXPECT_TRUE(transparent(image, 125, 30));
}

TEST_F(FilterRenderTest, PartialFilterAppliesTheFilterObjectsBelowItInsideItsMask)
{
    // A white square under a partial filter whose filter object below tints red: frame 0
    // without a mask (背景), frame 1 the same inverted, frame 2 inside a square of 20.
    const std::string tint = "単色化\n色=ff0000\n輝度を保持する=0";
    render(sceneHeader(200, 100) + object(0, 0, 0, 2, {square(60, "ffffff"), "標準描画"})
            + object(1, 1, 0, 0, {"部分フィルタ\nマスクの種類=背景"})
            + object(2, 1, 1, 1, {"部分フィルタ\nマスクの種類=背景\nマスクの反転=1"})
            + object(3, 1, 2, 2, {"部分フィルタ\nマスクの種類=四角形\nサイズ=20"}) + object(4, 2, 0, 2, {tint}),
        0, 2);
    EXPECT_TRUE(is(frame(0), 75, 25, 255, 0, 0)) << "the whole frame is filtered";
    EXPECT_TRUE(is(frame(0), 125, 75, 255, 0, 0));
    EXPECT_TRUE(is(frame(1), 100, 50, 255, 255, 255)) << "inverted, nothing changes";
    EXPECT_TRUE(is(frame(1), 75, 25, 255, 255, 255));
    const QImage inside = frame(2);
    EXPECT_TRUE(is(inside, 100, 50, 255, 0, 0));
    EXPECT_TRUE(is(inside, 75, 25, 255, 255, 255)) << "outside the mask the frame is as drawn";
    EXPECT_TRUE(transparent(inside, 20, 20)) << "no square, no tint";
}

TEST_F(FilterRenderTest, DividedTilesRunTheLaterFiltersEachOnItsOwn)
{
    render(sceneHeader(100, 80)
            + object(0, 0, 0, 0,
                {square(40, "ffffff"), "標準描画", "オブジェクト分割\n横分割数=2\n縦分割数=2", "拡大率\n拡大率=50"})
            + object(1, 1, 0, 0, {square(10, "ffffff"), "標準描画", "座標\nX=-40\nY=-30", "透明度\n透明度=50"}),
        0, 0);
    const QImage f = frame(0);
    ASSERT_EQ(f.size(), QSize(100, 80));
    // The frame has no background: coverage is its alpha.
    auto alpha = [&](int x, int y) { return qAlpha(f.pixel(x, y)); };
    // The 20 x 20 tiles of the square (30 .. 69, 20 .. 59) shrink to 10 x 10 about their
    // middles (40, 30), (60, 30), (40, 50), (60, 50): the middle of the square is a gap.
    for (int cx : {40, 60})
        for (int cy : {30, 50}) {
            EXPECT_EQ(alpha(cx, cy), 255) << cx << ", " << cy;
            EXPECT_EQ(qGray(f.pixel(cx, cy)), 255) << cx << ", " << cy;
            EXPECT_EQ(alpha(cx + 8, cy), 0) << cx << ", " << cy;
        }
    EXPECT_EQ(alpha(50, 40), 0);
    // The second square, half transparent, moved to the top-left corner.
    EXPECT_NEAR(alpha(10, 10), 128, 2);
    EXPECT_EQ(alpha(20, 20), 0);
}

TEST_F(FilterRenderTest, AGreyChromaKeyKeysEveryGreyAndKeepsColours)
{
    // A picture of the 256 greys (rows 0 and 1, one column each) over red (rows 2 and 3):
    // a neutral key has no hue, so every grey is as near it as the key itself, and red is
    // far from it. Without a border each pixel keeps only its own weight.
    QImage picture(256, 4, QImage::Format_RGBA8888);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            picture.setPixelColor(x, y, y < 2 ? QColor(x, x, x) : QColor(255, 0, 0));
    const std::filesystem::path file = run.root / "greys.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    render(sceneHeader(256, 4)
            + object(0, 0, 0, 0,
                {"画像ファイル\nファイル=" + file.string(), "標準描画", "クロマキー\n境界補正=0\n基準色=808080"}),
        0, 0);
    const QImage keyed = frame(0);
    int kept = 0;
    std::string levels;
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 2; ++y)
            if (qAlpha(keyed.pixel(x, y)) > 2) {
                ++kept;
                levels += " " + std::to_string(x);
            }
    EXPECT_EQ(kept, 0) << "greys kept:" << levels;
    for (int x = 0; x < 256; x += 51)
        EXPECT_TRUE(is(keyed, x, 3, 255, 0, 0));
}

// A blurred picture that only moves is blurred once and drawn from that picture at the later
// frames, each as a render of that frame alone draws it; a blur that changes is run again.
TEST_F(FilterRenderTest, APictureThatOnlyMovesIsBlurredOnceAndDrawnTheSame)
{
    QImage picture(40, 30, QImage::Format_RGBA8888);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            picture.setPixelColor(x, y, QColor(x * 6, y * 8, (x * y) % 256, 128 + x * 3));
    const std::filesystem::path file = run.root / "picture.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
    const std::string scene = sceneHeader(160, 60)
        + object(0, 0, 0, 3,
            {"画像ファイル\nファイル=" + file.string(), "ぼかし\n範囲=4", "標準描画\nX=-40.00,40.00,直線移動,0\nY=3"})
        + object(1, 1, 0, 3, {"画像ファイル\nファイル=" + file.string(), "ぼかし\n範囲=2.00,8.00,直線移動,0"});
    const std::string kept = "draws the filtered picture of an earlier frame";
    auto count = [&](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    render(scene, 0, 3);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_EQ(count(log, "layer [0] " + kept), 3u) << log;
    EXPECT_EQ(count(log, "layer [1] " + kept), 0u) << log;
    std::vector<QImage> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(frame(i));
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        render(scene, i, i);
        EXPECT_TRUE(frame(i) == drawn[size_t(i)]);
    }
}

TEST_F(FilterRenderTest, LightAndWaveFiltersShiftTintAndGrowAsTheirItemsSay)
{
    // Squares in the middle of 200 x 100 (a 40 one covers 80..119, 30..69), per frame:
    // 0 色ずれ 10 px at 90 degrees: red sampled 10 px left, green 10 px right, so a third of
    //   a pixel's coverage shows green just left of the square and red just right of it;
    // 1 ライト with 比率 -100: only the inner light, half of red added over a grey square;
    // 2 閃光 of no strength behind the square, its centre off the middle: the rays' picture
    //   grows unevenly, and the square stays exactly where it was;
    // 3 ラスター 10 px wide, 40 px long, standing still: phase 0 at the middle row, the row a
    //   quarter wave below it shifted 10 px right, the row a quarter wave above 9 px left;
    // 4 グロー 通常 of spread 10: a white halo around the square, none 20 px away;
    // 5 a blue square under a red one whose 枠線 is inside out: no picture, so neither the
    //   red square nor its later 単色化 shows.
    render(sceneHeader(200, 100)
            + object(0, 0, 0, 0, {square(40, "ffffff"), "標準描画", "色ずれ\nずれ幅=10\n角度=90\n色ずれの種類=赤緑A"})
            + object(1, 0, 1, 1, {square(40, "808080"), "標準描画", "ライト\n拡散=0\n比率=-100\n色=ff0000"})
            + object(2, 0, 2, 2, {square(40, "ffffff"), "標準描画", "閃光\n強さ=0\nX=30\nY=10\n合成モード=後方に合成"})
            + object(3, 0, 3, 3, {square(40, "ffffff"), "標準描画", "ラスター\n横幅=10\n高さ=40\n周期=0"})
            + object(4, 0, 4, 4, {square(40, "ffffff"), "標準描画", "グロー\n拡散=10\n形状=通常"})
            + object(5, 0, 5, 5, {square(60, "0000ff"), "標準描画"})
            + object(6, 1, 5, 5, {square(40, "ff0000"), "標準描画", "枠線\nX=-20\nサイズ=0",
                "単色化\n色=00ff00\n輝度を保持する=0"}),
        0, 5);
    // Straight colour and alpha within 2.
    auto near = [](const QImage& image, int x, int y, int r, int g, int b, int a) {
        const QColor c = image.pixelColor(x, y);
        return ::testing::AssertionResult(std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2
                   && std::abs(c.blue() - b) <= 2 && std::abs(c.alpha() - a) <= 2)
            << "(" << x << ", " << y << ") is " << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha();
    };
    const QImage shifted = frame(0);
    EXPECT_TRUE(near(shifted, 75, 50, 0, 255, 0, 85));
    EXPECT_TRUE(near(shifted, 124, 50, 255, 0, 0, 85));
    EXPECT_TRUE(is(shifted, 100, 50, 255, 255, 255));
    EXPECT_TRUE(transparent(shifted, 69, 50));
    EXPECT_TRUE(transparent(shifted, 130, 50));

    EXPECT_TRUE(is(frame(1), 100, 50, 255, 128, 128));
    EXPECT_TRUE(is(frame(1), 80, 30, 255, 128, 128));
    EXPECT_TRUE(transparent(frame(1), 75, 50)) << "no outer light";

    const QImage flash = frame(2);
    EXPECT_TRUE(is(flash, 80, 30, 255, 255, 255));
    EXPECT_TRUE(is(flash, 119, 69, 255, 255, 255));
    for (const auto& [x, y] : {std::pair{79, 50}, {120, 50}, {100, 29}, {100, 70}})
        EXPECT_TRUE(transparent(flash, x, y)) << x << ", " << y;

    const QImage raster = frame(3);
    EXPECT_TRUE(is(raster, 100, 50, 255, 255, 255));
    EXPECT_TRUE(is(raster, 72, 60, 255, 255, 255));
    EXPECT_TRUE(is(raster, 108, 60, 255, 255, 255));
    EXPECT_TRUE(transparent(raster, 111, 60));
    EXPECT_TRUE(is(raster, 89, 40, 255, 255, 255));
    EXPECT_TRUE(is(raster, 127, 40, 255, 255, 255));
    EXPECT_TRUE(transparent(raster, 87, 40));

    const QImage glow = frame(4);
    EXPECT_TRUE(is(glow, 100, 50, 255, 255, 255));
    const QColor halo = glow.pixelColor(100, 26);
    EXPECT_TRUE(halo.alpha() > 20 && halo.alpha() < 200 && halo.red() >= 253 && halo.green() >= 253 && halo.blue() >= 253)
        << halo.red() << ", " << halo.green() << ", " << halo.blue() << ", " << halo.alpha();
    EXPECT_TRUE(transparent(glow, 100, 10));

    EXPECT_TRUE(is(frame(5), 100, 50, 0, 0, 255));
}

// Colour and shape filters as the program draws them from the project's own values (choices
// by their names): a 100 x 100 square in the middle of 200 x 200 (50..149), per frame:
// 0 色調補正 turning the hue half round; 1 and 2 a brightness of 200 then one of 50, the
// first left unclamped (1) or clamped (2); 3 a circular グラデーション from red to blue;
// 4 極座標変換 of a picture blue on the left and red on the right; 5 リサイズ to 160 x 40
// pixels; 6 a 4-pixel picture, half blue and half red, enlarged 20 times without
// interpolation.
TEST_F(FilterRenderTest, ColourAndShapeFiltersDrawTheirFormulas)
{
    const std::string brown = square(100, "c86432"), white = square(100, "ffffff");
    const std::string halves = "グラデーション\n角度=90\n幅=0\n開始色=ff0000\n終了色=0000ff";
    render(sceneHeader(200, 200) + object(0, 0, 0, 0, {brown, "標準描画", "色調補正\n色相=180"})
            + object(1, 0, 1, 1, {brown, "標準描画", "色調補正\n明るさ=200\n飽和する=0", "色調補正\n明るさ=50"})
            + object(2, 0, 2, 2, {brown, "標準描画", "色調補正\n明るさ=200", "色調補正\n明るさ=50"})
            + object(3, 0, 3, 3,
                {white, "標準描画", "グラデーション\n形状=円形\n幅=50\n開始色=ff0000\n終了色=0000ff"})
            + object(4, 0, 4, 4, {white, "標準描画", halves, "極座標変換"})
            + object(5, 0, 5, 5, {square(60, "ffffff"), "標準描画", "リサイズ\nピクセル数でサイズ指定=1\nX=160\nY=40"})
            + object(6, 0, 6, 6, {square(4, "ffffff"), "標準描画", halves, "リサイズ\n補間なし=1\n拡大率=2000"}),
        0, 6);
    // (200, 100, 50) turned by 180 degrees in U and V: Y stays, U and V change sign.
    EXPECT_TRUE(is(frame(0), 100, 100, 48, 148, 198));
    EXPECT_TRUE(is(frame(1), 100, 100, 255, 227, 177)) << "the first brightness was kept above 1";
    EXPECT_TRUE(is(frame(2), 100, 100, 127, 127, 127)) << "the first brightness was clamped to 1";

    const QImage circle = frame(3);
    EXPECT_TRUE(is(circle, 100, 100, 255, 0, 0));
    // 25.5 pixels from the centre: the smooth step of 25.5 / 50 mixes 51.5 % of blue in.
    EXPECT_TRUE(is(circle, 125, 100, 123, 0, 131));
    EXPECT_TRUE(is(circle, 50, 50, 0, 0, 255)) << "beyond the width";

    // The picture's columns run once round counter-clockwise from the top: its left (blue)
    // half on the left of the circle, its right (red) half on the right. Its side is
    // ceil(2 x (100 + 100) / pi) = 128.
    const QImage polar = frame(4);
    EXPECT_TRUE(is(polar, 60, 100, 0, 0, 255));
    EXPECT_TRUE(is(polar, 95, 60, 0, 0, 255)) << "just left of the seam";
    EXPECT_TRUE(is(polar, 105, 60, 255, 0, 0)) << "just right of the seam";
    EXPECT_TRUE(is(polar, 140, 100, 255, 0, 0));
    EXPECT_TRUE(transparent(polar, 100, 34));
    EXPECT_FALSE(transparent(polar, 100, 37));
    EXPECT_TRUE(transparent(polar, 30, 30)) << "outside the circle";

    const QImage sized = frame(5);
    EXPECT_TRUE(is(sized, 20, 100, 255, 255, 255));
    EXPECT_TRUE(is(sized, 179, 81, 255, 255, 255));
    EXPECT_TRUE(transparent(sized, 19, 100));
    EXPECT_TRUE(transparent(sized, 100, 79));
    EXPECT_TRUE(transparent(sized, 100, 120));

    const QImage blocks = frame(6);
    EXPECT_TRUE(is(blocks, 61, 100, 0, 0, 255));
    EXPECT_TRUE(is(blocks, 99, 100, 0, 0, 255)) << "each picture pixel a 20 x 20 block";
    EXPECT_TRUE(is(blocks, 100, 100, 255, 0, 0));
    EXPECT_TRUE(is(blocks, 138, 139, 255, 0, 0));
}

// The filters that move, fade or cover an object by its own time, at frame 15 of a 400 x 100
// scene (one frame is 1/30 s):
// - 振動 of period 3 on an object from frame 14: at its second frame the wave stands a third
//   of the way into its first half, X x sin(pi/3); with its strength random, the seed of its
//   start, end, drawing and layer scales each axis by its own factor;
// - フェード in over 1 s at the second frame, and out over 1 s two frames before the end:
//   1/30 and 2/30 of the opacity;
// - ワイプ half way in (frame 15 of 30), plain and inverted: what one keeps the other leaves;
// - オフスクリーン描画 twice, then クリッピング: the cut is made in the frame's own
//   coordinates, on a picture that still carries the object's opacity once.
TEST_F(FilterRenderTest, ShakeFadesWipeAndOffscreenDrawingFollowTheObjectsTime)
{
    render(sceneHeader(400, 100)
            + object(0, 0, 14, 43, {square(10, "ffffff"), "標準描画\nX=-160",
                "振動\nX=10\nY=0\n周期=3\nランダムに強さを変える=0"})
            + object(1, 1, 14, 43, {square(10, "ffffff"), "標準描画\nX=-100",
                "振動\nX=10\nY=10\n周期=3\nランダムに強さを変える=1"})
            + object(2, 2, 14, 99, {square(10, "ffffff"), "標準描画\nX=-40\nY=-30", "フェード\nイン=1\nアウト=0"})
            + object(3, 3, 0, 17, {square(10, "ffffff"), "標準描画\nX=-40\nY=30", "フェード\nイン=0\nアウト=1"})
            + object(4, 4, 0, 99, {square(40, "ffffff"), "標準描画\nX=40", "ワイプ\nイン=1\nアウト=0\nぼかし=0"})
            + object(5, 5, 0, 99, {square(40, "ffffff"), "標準描画\nX=100",
                "ワイプ\nイン=1\nアウト=0\nぼかし=0\n反転(イン)=1"})
            + object(6, 6, 0, 99, {square(20, "ffffff"), "標準描画\nX=170\n透明度=50", "オフスクリーン描画",
                "オフスクリーン描画", "クリッピング\n左=365"}),
        15, 15);
    const QImage image = frame(15);
    // The alpha-weighted centre of the ink inside [x0, x1).
    auto centre = [&](int x0, int x1) {
        double mass = 0, sx = 0, sy = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const double a = image.pixelColor(x, y).alphaF();
                mass += a;
                sx += a * (x + 0.5);
                sy += a * (y + 0.5);
            }
        return std::pair(sx / mass, sy / mass);
    };
    const auto plain = centre(0, 80);
    EXPECT_NEAR(plain.first, 40 + 10 * std::sin(M_PI / 3), 0.05);
    EXPECT_NEAR(plain.second, 50, 0.05);
    // seed ((43 << 4 << 4 ^ 14) << 8) ^ 1 at wave 0: factors 0.89516, 0.00455.
    const auto random = centre(80, 130);
    EXPECT_NEAR(random.first, 100 + 10 * std::sin(M_PI / 3) * 0.89516, 0.05);
    EXPECT_NEAR(random.second, 50 + 10 * std::sin(M_PI / 3) * 0.00455, 0.05);

    EXPECT_NEAR(image.pixelColor(160, 20).alpha(), 255.0 / 30, 1.0);
    EXPECT_NEAR(image.pixelColor(160, 80).alpha(), 255.0 * 2 / 30, 1.0);

    int kept = 0, left = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 220; x < 260; ++x) {
            const int a = image.pixelColor(x, y).alpha(), b = image.pixelColor(x + 60, y).alpha();
            ASSERT_NEAR(a + b, 255, 2) << x << ", " << y;
            kept += a > 127;
            left += b > 127;
        }
    EXPECT_GT(kept, 200);
    EXPECT_GT(left, 200);

    EXPECT_TRUE(transparent(image, 364, 50));
    EXPECT_NEAR(image.pixelColor(365, 50).alpha(), 128, 2);
    EXPECT_NEAR(image.pixelColor(379, 50).alpha(), 128, 2);
    EXPECT_TRUE(transparent(image, 380, 50));
}

} // namespace
