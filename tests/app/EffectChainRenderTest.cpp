// What one object's effects may hold, through tarvok2-render: a project whose object stacks
// thousands of filters loses that object with the reason (the rest of the project loads),
// an object of the largest chain still draws, and a chain of filters that grow the picture
// gives back each picture it no longer needs instead of keeping them all to the chain's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace {

class EffectChainRenderTest : public TestSupport::RenderFixture {};

std::vector<std::string> figureWith(int filters, const std::string& filter)
{
    std::vector<std::string> effects{"図形\nサイズ=10", "標準描画"};
    effects.insert(effects.end(), size_t(filters), filter);
    return effects;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The columns of the frame with any ink, as (first, last); (-1, -1) for none.
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST_F(EffectChainRenderTest, AnObjectHoldsAtMostAHundredEffects)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // 5,000 blurs of 500 on one object: the 209 KB project that took minutes and gigabytes.
    render(TestSupport::sceneHeader(64, 64) + TestSupport::object(0, 0, 0, 1, figureWith(5000, "ぼかし\n範囲=500"))
            + TestSupport::object(1, 1, 0, 1, figureWith(98, "ぼかし\n範囲=0")),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_EQ(occurrences(log, "too many effects. in Edit::EffectManager::setFilterEffect()"), 1u) << log;
    EXPECT_EQ(occurrences(log, "message box [Tarvok Plenar2]\n一部のオブジェクトの読み込みに失敗しました"), 1u) << log;
    // The object of a hundred effects draws its 10 x 10 square, unblurred, in the middle.
    EXPECT_EQ(inkColumns(frame(0)), std::make_pair(27, 36));
}

// Eight blurs of 500 grow a 10-pixel square to about 8,000 pixels a side: the pictures
// between them took three gigabytes when each was kept until the chain had run.
TEST_F(EffectChainRenderTest, AChainOfGrowingFiltersGivesBackThePicturesItIsDoneWith)
{
    // Blurring pictures of thousands of pixels a side takes its time on a busy machine.
    render(TestSupport::sceneHeader(64, 64) + TestSupport::object(0, 0, 0, 0, figureWith(8, "ぼかし\n範囲=500")), 0, 0,
        false, 600000);
    EXPECT_LT(TestSupport::peakChildMiB(), 2500.0);
}
