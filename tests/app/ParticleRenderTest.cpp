// Particles through the real program: tarvok2-render draws a パーティクル出力 of a small
// white square and writes the frames out; the particles of a frame depend on that frame
// alone.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <utility>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace {

using TestSupport::object;
using TestSupport::sceneHeader;

// The runs of opaque white along a row: first and last x of each.
std::vector<std::pair<int, int>> whiteRuns(const QImage& image, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool white = c.red() >= 254 && c.green() >= 254 && c.blue() >= 254 && c.alpha() >= 254;
        if (!white)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

class ParticleRenderTest : public TestSupport::RenderFixture {};

TEST_F(ParticleRenderTest, TwentyParticlesASecondLeaveFivePixelsApart)
{
    const std::string project = sceneHeader(300, 100)
        + object(0, 0, 0, 60,
            {"図形\n図形の種類=四角形\nサイズ=4\n色=ffffff",
                "パーティクル出力\n出力頻度=20\n出力速度=100\n出力方向=90\n拡散角度=0"});
    render(project, 0, 30);
    const QImage walked = frame(30);
    const auto runs = whiteRuns(walked, 50);
    ASSERT_EQ(runs.size(), 21u);
    // Sorted from the left: the oldest particle (i = 20) first.
    for (int i = 0; i <= 20; ++i) {
        EXPECT_EQ(runs[size_t(20 - i)].first, 148 - 5 * i) << i;
        EXPECT_EQ(runs[size_t(20 - i)].second, 151 - 5 * i) << i;
    }
    EXPECT_EQ(whiteRuns(frame(0), 50).size(), 1u);

    render(project, 30, 30);
    EXPECT_EQ(frame(30), walked) << "a frame rendered alone holds the same particles";
}

} // namespace
