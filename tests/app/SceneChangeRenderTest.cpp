// Scene changes through the real program: tarvok2-render opens a project in which a
// シーンチェンジ on a layer above the pictures turns the frame before it started into the
// frame the layers below show now, and writes the frames out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace {

using TestSupport::object;
using TestSupport::sceneHeader;

std::string background(const std::string& colour)
{
    return "図形\n図形の種類=背景\n色=" + colour;
}

class SceneChangeRenderTest : public TestSupport::RenderFixture {
protected:
    void expectColour(int index, int x, int y, int red, int green, int blue, int alpha = 255)
    {
        const QColor c = frame(index).pixelColor(x, y);
        EXPECT_NEAR(c.red(), red, 1) << "frame " << index << " (" << x << ", " << y << ")";
        EXPECT_NEAR(c.green(), green, 1) << "frame " << index << " (" << x << ", " << y << ")";
        EXPECT_NEAR(c.blue(), blue, 1) << "frame " << index << " (" << x << ", " << y << ")";
        EXPECT_NEAR(c.alpha(), alpha, 1) << "frame " << index << " (" << x << ", " << y << ")";
    }
};

TEST_F(SceneChangeRenderTest, ABlackOutFadesThroughBlackOverItsFrames)
{
    // Frames 100 to 109: t = 0.1 at the first, 0.5 in the middle, 1 at the last.
    render(sceneHeader(64, 48) + object(0, 0, 0, 200, {background("ff0000"), "標準描画"})
            + object(1, 1, 100, 109, {"シーンチェンジ\n種類=暗転"}),
        99, 109);
    expectColour(99, 32, 24, 255, 0, 0);
    expectColour(100, 32, 24, 204, 0, 0);
    expectColour(104, 32, 24, 0, 0, 0);
    expectColour(109, 32, 24, 255, 0, 0);
}

TEST_F(SceneChangeRenderTest, ACrossFadeOfOneFrameShowsTheAfterPicture)
{
    render(sceneHeader(64, 48) + object(0, 0, 0, 9, {background("ff0000"), "標準描画"})
            + object(1, 1, 5, 9, {background("0000ff"), "標準描画"})
            + object(2, 2, 5, 5, {"シーンチェンジ\n種類=クロスフェード"}),
        5, 5);
    expectColour(5, 10, 10, 0, 0, 255);
}

TEST_F(SceneChangeRenderTest, SlidesAndPushesMoveTheBeforePictureOff)
{
    // Red until frame 9, blue from frame 10; the change runs over frames 10 to 19, half
    // way at frame 14.
    auto project = [](const std::string& items) {
        return sceneHeader(200, 100) + object(0, 0, 0, 9, {background("ff0000"), "標準描画"})
            + object(1, 1, 10, 30, {background("0000ff"), "標準描画"})
            + object(2, 2, 10, 19, {"シーンチェンジ\n" + items});
    };
    // Angle 0 slides the before picture to the left by half the width.
    render(project("種類=スライド\n角度=0"), 14, 14);
    expectColour(14, 40, 50, 255, 0, 0);
    expectColour(14, 99, 50, 255, 0, 0);
    expectColour(14, 100, 50, 0, 0, 255);
    expectColour(14, 160, 50, 0, 0, 255);
    // Reversed, the after picture comes back the way the before one would have left: in
    // from the left, over the before picture.
    render(project("種類=スライド\n角度=0\n反転=1"), 14, 14);
    expectColour(14, 40, 50, 0, 0, 255);
    expectColour(14, 160, 50, 255, 0, 0);
    // Angle 90 moves it upwards.
    render(project("種類=スライド\n角度=90"), 14, 14);
    expectColour(14, 100, 20, 255, 0, 0);
    expectColour(14, 100, 80, 0, 0, 255);

    // A push: before goes out to the left, the after picture follows on its right.
    render(project("種類=押し出し"), 14, 14);
    expectColour(14, 40, 50, 255, 0, 0);
    expectColour(14, 160, 50, 0, 0, 255);
    // The last frame shows the after picture whatever the transition.
    for (const char* kind :
        {"スライス", "ランダムライン", "スワップ", "縮小回転", "回転", "キューブ回転", "放射ブラー", "ぼかし", "ワイプ(円)"}) {
        render(project(std::string("種類=") + kind), 19, 19);
        SCOPED_TRACE(kind);
        expectColour(19, 100, 50, 0, 0, 255);
    }
}

TEST_F(SceneChangeRenderTest, SlicesAndRandomLinesShowBothPicturesHalfWay)
{
    auto project = [](const std::string& items) {
        return sceneHeader(200, 100) + object(0, 0, 0, 9, {background("ff0000"), "標準描画"})
            + object(1, 1, 10, 30, {background("0000ff"), "標準描画"})
            + object(2, 2, 10, 19, {"シーンチェンジ\n" + items});
    };
    auto count = [&](int index, QRgb colour) {
        const QImage image = frame(index);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    // Five rows at half the width: every row half red, half blue.
    render(project("種類=スライス\n分割数=5"), 14, 14);
    EXPECT_EQ(count(14, qRgb(255, 0, 0)), 200 * 100 / 2);
    EXPECT_EQ(count(14, qRgb(0, 0, 255)), 200 * 100 / 2);
    // Row 0 (even) moves its picture to the right: red on the right.
    expectColour(14, 150, 5, 255, 0, 0);
    expectColour(14, 50, 5, 0, 0, 255);
    // Row 1 (odd) to the left.
    expectColour(14, 50, 25, 255, 0, 0);

    // Random lines: whole rows of one colour, some of each.
    render(project("種類=ランダムライン\n分割数=10"), 14, 14);
    const QImage lines = frame(14);
    int red = 0;
    for (int row = 0; row < 10; ++row) {
        const QRgb first = lines.pixel(0, row * 10);
        for (int y = row * 10; y < row * 10 + 10; ++y)
            for (int x = 0; x < 200; x += 7)
                ASSERT_EQ(lines.pixel(x, y), first) << "row " << row;
        red += first == qRgb(255, 0, 0);
    }
    EXPECT_GT(red, 0);
    EXPECT_LT(red, 10);
}

TEST_F(SceneChangeRenderTest, AWipeShowsTheAfterPictureWhereItsMaskHasGrown)
{
    auto project = [](const std::string& items) {
        return sceneHeader(200, 100) + object(0, 0, 0, 9, {background("ff0000"), "標準描画"})
            + object(1, 1, 10, 30, {background("0000ff"), "標準描画"})
            + object(2, 2, 10, 19, {"シーンチェンジ\n" + items});
    };
    render(project("種類=ワイプ(円)\nぼかし=0"), 14, 14);
    expectColour(14, 100, 50, 0, 0, 255);
    expectColour(14, 2, 2, 255, 0, 0);
    // Reversed, the before picture shrinks into the middle.
    render(project("種類=ワイプ(円)\nぼかし=0\n反転=1"), 14, 14);
    expectColour(14, 100, 50, 255, 0, 0);
    expectColour(14, 2, 2, 0, 0, 255);
    // Softened edges and the clock and straight wipes borrow the registry's filters.
    render(project("種類=ワイプ(円)\nぼかし=2"), 14, 14);
    expectColour(14, 100, 50, 0, 0, 255);
    expectColour(14, 2, 2, 255, 0, 0);
    render(project("種類=ワイプ(横)"), 14, 14);
    expectColour(14, 20, 50, 0, 0, 255);
    expectColour(14, 180, 50, 255, 0, 0);
    // Half way round the clock from twelve: the right half shows the after picture.
    render(project("種類=ワイプ(時計)"), 14, 14);
    expectColour(14, 195, 50, 0, 0, 255);
    expectColour(14, 5, 50, 255, 0, 0);
    // The blur transitions blur the before picture in the first half: still red here.
    for (const char* kind : {"ぼかし", "放射ブラー"}) {
        SCOPED_TRACE(kind);
        render(project(std::string("種類=") + kind), 12, 12);
        expectColour(12, 100, 50, 255, 0, 0);
    }
    // A white-out is white half way.
    render(project("種類=ホワイトアウト"), 14, 14);
    expectColour(14, 100, 50, 255, 255, 255);
}

// How often a file is opened while a render runs, read from inotify.
class OpenCounter {
public:
    explicit OpenCounter(const std::filesystem::path& file) : fd(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(fd, 0);
        EXPECT_GE(inotify_add_watch(fd, file.c_str(), IN_OPEN), 0);
    }
    ~OpenCounter() { close(fd); }
    int opens() const
    {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(buffer + at)->len)
                ++n;
        return n;
    }

private:
    int fd;
};

TEST_F(SceneChangeRenderTest, AnImageWipeDecodesItsPictureOnceForAllItsFrames)
{
    // A left-to-right ramp in the transition folder: the wipe named after it.
    const std::filesystem::path mask = run.dataFolder() / "Transition" / "ramp.png";
    std::filesystem::create_directories(mask.parent_path());
    QImage ramp(200, 100, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            ramp.setPixel(x, y, qRgb(x * 255 / 199, x * 255 / 199, x * 255 / 199));
    ASSERT_TRUE(ramp.save(QString::fromStdString(mask.string())));
    const std::string project = sceneHeader(200, 100) + object(0, 0, 0, 9, {background("ff0000"), "標準描画"})
        + object(1, 1, 10, 30, {background("0000ff"), "標準描画"})
        + object(2, 2, 10, 19, {"シーンチェンジ\n種類=ramp"});
    int oneFrame = 0;
    {
        OpenCounter counter(mask);
        render(project, 14, 14);
        oneFrame = counter.opens();
    }
    // Half way the two ends of the ramp show different pictures.
    EXPECT_NE(frame(14).pixelColor(5, 50), frame(14).pixelColor(195, 50));
    OpenCounter counter(mask);
    render(project, 10, 19);
    EXPECT_GT(oneFrame, 0);
    EXPECT_EQ(counter.opens(), oneFrame) << "ten frames of the wipe read the file as often as one";
}

} // namespace

// A scene-change script from the script folder: it gets the before picture as its image
// and the progress, and draws the picture over the after one, fading it out.
TEST_F(SceneChangeRenderTest, AScriptDrawsTheTransition)
{
    writeTrustedScript("fadeout.scn2",
        "local t = obj.getvalue(\"scenechange\")\r\n"
        "debug_print(string.format(\"progress %.2f %dx%d\", t, obj.w, obj.h))\r\n"
        "obj.draw(0, 0, 0, 1, 1 - t)\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");

    // Red before frame 100, blue from it; the script runs over frames 100 to 109.
    render(sceneHeader(64, 48) + object(0, 0, 0, 99, {background("ff0000"), "標準描画"})
            + object(1, 1, 100, 200, {background("0000ff"), "標準描画"})
            + object(2, 2, 100, 109, {"fadeout"}),
        99, 109);
    expectColour(99, 32, 24, 255, 0, 0);
    for (const auto& [index, t] : {std::pair{100, 0.1}, {104, 0.5}, {109, 1.0}}) {
        const QColor c = frame(index).pixelColor(32, 24);
        EXPECT_NEAR(c.red(), 255 * (1 - t), 2) << index;
        EXPECT_NEAR(c.blue(), 255 * t, 2) << index;
        EXPECT_EQ(c.green(), 0) << index;
    }
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("progress 0.10 64x48"), std::string::npos) << log;
    EXPECT_NE(log.find("progress 0.50 64x48"), std::string::npos) << log;
    EXPECT_EQ(log.find("script exception"), std::string::npos) << log;
}
