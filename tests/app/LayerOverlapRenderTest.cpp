// A project file whose objects overlap on a layer, through tarvok2-render: every lookup by
// frame takes the objects of a layer to be apart, so the reader leaves the later object out,
// says so in the log, and draws the rest.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;
using TestSupport::square;

namespace {

class LayerOverlapRenderTest : public TestSupport::RenderFixture {};

} // namespace

// The blue objects used to be read onto frames the red and yellow ones hold: frames the
// others leave free showed blue, and lookups by frame met two objects at once.
TEST_F(LayerOverlapRenderTest, AnObjectOverlappingOneBeforeItOnItsLayerIsLeftOutAndTheRestIsDrawn)
{
    render(sceneHeader(32, 32)
            + object(0, 0, 0, 19, {square(32, "ff0000"), "標準描画"})
            // Overlaps the red square on its layer.
            + object(1, 0, 10, 39, {square(32, "0000ff"), "標準描画"})
            // Right after the red square, on frames the left-out object would have held.
            + object(2, 0, 20, 29, {square(32, "00ff00"), "標準描画"})
            // The same frames on another layer are no overlap.
            + object(3, 1, 10, 19, {square(8, "ffffff"), "標準描画"})
            + object(4, 0, 40, 49, {square(32, "ffff00"), "標準描画"})
            // Reaches onto the yellow square's first frame, read after it.
            + object(5, 0, 30, 40, {square(32, "0000ff"), "標準描画"})
            // Before the yellow square, read after it.
            + object(6, 0, 30, 34, {square(32, "ff00ff"), "標準描画"})
            // The same layer and frames in another scene.
            + "[7]\nscene=1\nlayer=0\nframe=0,19\n[7.0]\neffect.name=図形\n[7.1]\neffect.name=標準描画\n",
        15, 45);

    struct Case {
        int frame;
        QRgb corner;
        QRgb centre;
    } cases[] = {
        {15, qRgb(255, 0, 0), qRgb(255, 255, 255)},
        {25, qRgb(0, 255, 0), qRgb(0, 255, 0)},
        {32, qRgb(255, 0, 255), qRgb(255, 0, 255)},
        {37, 0, 0},
        {45, qRgb(255, 255, 0), qRgb(255, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const QImage image = frame(c.frame);
        ASSERT_EQ(image.size(), QSize(32, 32));
        // An empty frame is transparent; a drawn one opaque in its colour.
        auto seen = [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return qAlpha(p) == 0 ? QRgb(0) : qRgb(qRed(p), qGreen(p), qBlue(p));
        };
        EXPECT_EQ(seen(1, 1), c.corner);
        EXPECT_EQ(seen(16, 16), c.centre);
    }

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("object [1] at frames 10-39 on layer 0 of scene 0 overlaps the object at frames 0-19 read "
                       "before it; it is left out"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("object [5] at frames 30-40 on layer 0 of scene 0 overlaps the object at frames 40-49 read "
                       "before it; it is left out"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("object [6]"), std::string::npos) << log;
    EXPECT_EQ(log.find("object [7]"), std::string::npos) << log;
    EXPECT_NE(log.find("一部のオブジェクトの読み込みに失敗しました"), std::string::npos) << log;
}
