// Built-in filters through the real program: tarvok2-render draws a square cut by
// オブジェクト分割 into tiles, each shrunk by a later 拡大率 about its own middle, and a
// square moved and faded by 座標 and 透明度.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

class FilterRenderTest : public TestSupport::RenderFixture {};

std::string whiteSquare(int size)
{
    return "図形\n図形の種類=四角形\nサイズ=" + std::to_string(size) + "\n色=ffffff";
}

TEST_F(FilterRenderTest, DividedTilesRunTheLaterFiltersEachOnItsOwn)
{
    render(sceneHeader(100, 80)
            + object(0, 0, 0, 0,
                {whiteSquare(40), "標準描画", "オブジェクト分割\n横分割数=2\n縦分割数=2", "拡大率\n拡大率=50"})
            + object(1, 1, 0, 0, {whiteSquare(10), "標準描画", "座標\nX=-40\nY=-30", "透明度\n透明度=50"}),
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

} // namespace
