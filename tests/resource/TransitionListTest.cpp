/*
 * Checks the transitions that produce a coverage image for a size, a progress and a blur. Some
 * built-in wipes draw their shape without help, while others call effects that have to be
 * registered first through a static setter. The tests measure the covered pixels, catch the calls
 * made to a registered effect, and check how PNG files of a folder join the seven built-in
 * entries.
 */
#include <gtest/gtest.h>

#include "media/DrawTestSupport.h"
#include "media/GpuTestSupport.h"
#include "resource/TransitionList.h"

namespace {

using Resource::TransitionList;

class TransitionListTest : public GpuTest::Fixture {
protected:
    void TearDown() override
    {
        // The effects are static and outlive a test. One test registers a lambda that refers to
        // its own local variables, so leaving it in place would let a later test write through
        // dangling references.
        TransitionList::setEffects({});
        GpuTest::Fixture::TearDown();
    }
    // Covered pixels along the middle row and column.
    static std::pair<int, int> extent(const Media::ResourceBuffer& image)
    {
        auto pixels = readPixels(image);
        uint32_t w = image.getWidth(), h = image.getHeight();
        int across = 0, down = 0;
        for (uint32_t x = 0; x < w; ++x)
            across += pixels[(h / 2) * w + x][3] > 0.5f;
        for (uint32_t y = 0; y < h; ++y)
            down += pixels[y * w + w / 2][3] > 0.5f;
        return {across, down};
    }
};

TEST_F(TransitionListTest, ShapeWipesGrowFromTheCentre)
{
    TransitionList list(u"");
    ASSERT_EQ(list.entries().size(), 7u);
    const auto& circle = list.entries()[list.findIndex(u"ワイプ(円)")];
    // At progress 1 the ellipse passes through the corners, so its axes are sqrt(2) times the
    // image. Half of that is 200 * 1.414 * 0.5 = 141 across and 71 down.
    auto ellipse = circle.createImage(200, 100, 0.5f, 0, false);
    ASSERT_TRUE(ellipse);
    auto [across, down] = extent(*ellipse);
    EXPECT_NEAR(across, 141, 2);
    EXPECT_NEAR(down, 71, 2);
    auto round = circle.createImage(200, 100, 0.5f, 0, true);
    auto [roundAcross, roundDown] = extent(*round);
    EXPECT_NEAR(roundAcross, 141, 2);
    EXPECT_EQ(roundDown, 100);   // a circle of 141 overflows the height

    auto none = circle.createImage(20, 10, 0.0f, 0, false);
    EXPECT_EQ(extent(*none).first, 0);
    // No effects are registered here, yet no entry throws: an empty size is turned away before an
    // effect is needed.
    for (const auto& entry : list.entries())
        EXPECT_FALSE(entry.createImage(0, 10, 0.5f, 0, false));
}

TEST_F(TransitionListTest, WipesThatBorrowEffectsNeedThem)
{
    TransitionList list(u"");
    const auto& clock = list.entries()[list.findIndex(u"ワイプ(時計)")];
    const auto& horizontal = list.entries()[list.findIndex(u"ワイプ(横)")];
    const auto& star = list.entries()[list.findIndex(u"ワイプ(星型)")];
    EXPECT_THROW(clock.createImage(10, 10, 0.5f, 0, false), std::runtime_error);
    EXPECT_THROW(star.createImage(10, 10, 0.5f, 4, false), std::runtime_error);

    // offsetX starts at 1 so that the expected 0 can come only from the call.
    float angle = 0, offsetX = 1;
    Resource::TransitionEffects effects;
    // The recorder leaves the image untouched, so the pixel read below shows what the wipe hands
    // to the effect: opaque black.
    effects.lineClip = [&](Media::ResourceBuffer&, float a, float x, float, int) {
        angle = a;
        offsetX = x;
    };
    TransitionList::setEffects(effects);
    auto cut = horizontal.createImage(200, 10, 0.5f, 0, false);
    ASSERT_TRUE(cut);
    EXPECT_EQ(angle, -90.0f);
    EXPECT_EQ(offsetX, 0.0f);   // the middle at progress 0.5
    EXPECT_TRUE(near(readPixels(*cut)[0], {0, 0, 0, 1}));
}

TEST_F(TransitionListTest, PngFilesOfTheFolderFollowTheBuiltIns)
{
    std::string folder = DrawTest::Environment::folder + "/transitions";
    std::filesystem::create_directories(folder);
    // Listing goes by extension, in either case, and does not decode, so files holding just "x"
    // are accepted. The names are sorted and lose only the last extension.
    FilesTest::writeBytes(folder + "/b.png", "x");
    FilesTest::writeBytes(folder + "/a.x.PNG", "x");
    FilesTest::writeBytes(folder + "/c.svg", "x");
    TransitionList list(FilesTest::wide(folder));
    auto names = list.names();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[7], u"a.x");
    EXPECT_EQ(names[8], u"b");
    // No image loader yet: the entry gives no image.
    EXPECT_FALSE(list.entries()[8].createImage(10, 10, 0.5f, 0, false));
}

} // namespace
