// Pictures drawn one texel to one pixel: onto a frame holding nothing an opaque draw is a
// copy, so these frames check that the copy stands in only where the draw would have given
// the same pixels (full opacity, nothing under it) and keeps to the frame's edges.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace fs = std::filesystem;
using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

class AlignedDrawRenderTest : public TestSupport::RenderFixture {
protected:
    std::string picture(const std::string& name, const QColor& colour) const
    {
        fs::create_directories(run.root / "media");
        QImage image(16, 8, QImage::Format_RGBA8888);
        image.fill(colour);
        const fs::path path = run.root / "media" / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }
};

TEST_F(AlignedDrawRenderTest, AnOpaqueDrawBecomesACopyOnlyOverNothing)
{
    const std::string red = "画像ファイル\nファイル=" + picture("red.png", QColor(255, 0, 0));
    const std::string green = "画像ファイル\nファイル=" + picture("green.png", QColor(0, 255, 0, 128));
    // 64 x 48: a 16 x 8 picture at X = -24 covers columns 0-15, rows 20-27.
    render(sceneHeader(64, 48)
            + object(0, 0, 0, 0, {red, "標準描画\nX=-24\n透明度=50.00"})     // half opaque over nothing
            + object(1, 0, 1, 1, {red, "標準描画\nX=-30"})                  // partly left of the frame
            + object(2, 0, 2, 2, {red, "標準描画\nX=-24"})                  // copied onto nothing
            + object(3, 1, 2, 2, {green, "標準描画\nX=-16"}),               // over the red: blended
        0, 2);
    struct Case {
        int frame, x, y;
        QColor want;
    };
    const Case cases[] = {
        {0, 4, 22, QColor(255, 0, 0, 128)},
        {0, 20, 22, QColor(0, 0, 0, 0)},
        {1, 0, 20, QColor(255, 0, 0)},
        {1, 9, 27, QColor(255, 0, 0)},
        {1, 10, 22, QColor(0, 0, 0, 0)},
        {2, 4, 22, QColor(255, 0, 0)},
        {2, 12, 22, QColor(127, 128, 0)},
        {2, 20, 22, QColor(0, 255, 0, 128)},
        {2, 12, 19, QColor(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QColor got = frame(c.frame).pixelColor(c.x, c.y);
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.x << "," << c.y);
        EXPECT_NEAR(got.alpha(), c.want.alpha(), 2);
        if (c.want.alpha() == 0)
            continue;
        EXPECT_NEAR(got.red(), c.want.red(), 2);
        EXPECT_NEAR(got.green(), c.want.green(), 2);
        EXPECT_NEAR(got.blue(), c.want.blue(), 2);
    }
}

} // namespace
