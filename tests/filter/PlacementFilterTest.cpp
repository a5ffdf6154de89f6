// The filters that change the placement the object's output draws with (座標, 拡大率, 透明度,
// 回転, the camera settings, フェード, 振動), draw it off-screen (オフスクリーン描画), or draw it
// as separate drawings (画像ループ, オブジェクト分割).
#include "FilterTestSupport.h"

#include <cmath>

#include "system/MixingStep.h"

namespace {

using namespace FilterTest;

class PlacementFilterTest : public Fixture {};

// Runs a chain of effect sections (one per entry) on the picture at the frame.
FilterHarness::Result runChain(const std::vector<std::string>& sections, const Picture& input, int32_t frame = 0,
    int32_t length = 100)
{
    FilterHarness::Chain chain;
    chain.setFrame(frame);
    chain.setLength(length);
    for (const auto& s : sections)
        chain.add(s);
    return chain.run(input);
}

TEST_F(PlacementFilterTest, PlacementFiltersStackAndLeaveThePictureAlone)
{
    const Picture input = noisy(6, 4);
    const struct {
        std::vector<std::string> chain;
        Effect::OutputView expected;
    } cases[] = {
        {{"effect.name=座標\nX=10\nY=-3\nZ=2", "effect.name=座標\nX=10\nY=1"}, [] {
             Effect::OutputView v;
             v.x = 20, v.y = -2, v.z = 2;
             return v;
         }()},
        {{"effect.name=透明度\n透明度=50", "effect.name=透明度\n透明度=50"}, [] {
             Effect::OutputView v;
             v.opacity = 0.25f;
             return v;
         }()},
        {{"effect.name=拡大率\n拡大率=200\nX=50"}, [] {
             Effect::OutputView v;
             v.scaleX = 1, v.scaleY = 2, v.scaleZ = 2;
             return v;
         }()},
        {{"effect.name=回転\nZ=30\nX=-10", "effect.name=回転\nZ=30\nY=5"}, [] {
             Effect::OutputView v;
             v.rotationX = -10, v.rotationY = 5, v.rotationZ = 60;
             return v;
         }()},
        {{"effect.name=材質設定(カメラ制御)\n光沢度=40", "effect.name=カメラ制御オプション\nオブジェクトの向き=カメラの方を向く\n裏面を表示しない=1"},
            [] {
                Effect::OutputView v;
                v.glossiness = 0.4f, v.billboard = 3, v.culling = true; // the drawing's value for facing the camera
                return v;
            }()},
    };
    for (const auto& c : cases) {
        const auto r = runChain(c.chain, input);
        const auto& p = r.placement;
        const auto& e = c.expected;
        SCOPED_TRACE(c.chain.front());
        EXPECT_FLOAT_EQ(p.x, e.x);
        EXPECT_FLOAT_EQ(p.y, e.y);
        EXPECT_FLOAT_EQ(p.z, e.z);
        EXPECT_FLOAT_EQ(p.rotationX, e.rotationX);
        EXPECT_FLOAT_EQ(p.rotationY, e.rotationY);
        EXPECT_FLOAT_EQ(p.rotationZ, e.rotationZ);
        EXPECT_FLOAT_EQ(p.scaleX, e.scaleX);
        EXPECT_FLOAT_EQ(p.scaleY, e.scaleY);
        EXPECT_FLOAT_EQ(p.scaleZ, e.scaleZ);
        EXPECT_FLOAT_EQ(p.opacity, e.opacity);
        EXPECT_FLOAT_EQ(p.glossiness, e.glossiness);
        EXPECT_EQ(p.billboard, e.billboard);
        EXPECT_EQ(p.culling, e.culling);
        ASSERT_TRUE(r.picture);
        EXPECT_TRUE(same(r.image, input, kOnePass));
    }
}

TEST_F(PlacementFilterTest, FadeCountsFromTheStartAndToTheEndFrame)
{
    const struct {
        int32_t frame;
        float opacity;
    } cases[] = {{0, 0.0f}, {1, 1.0f / 30}, {15, 0.5f}, {30, 1.0f}, {84, 1.0f}, {96, 0.2f}, {99, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(runChain({"effect.name=フェード\nイン=1\nアウト=0.5"}, noisy(2, 2), c.frame).placement.opacity,
            c.opacity, 1e-6)
            << "frame " << c.frame;
}

// 振動 at a frame: the position offsets it adds.
std::array<float, 2> quake(const std::string& items, int32_t frame)
{
    const auto r = runChain({"effect.name=振動\n" + items}, noisy(2, 2), frame);
    return {r.placement.x, r.placement.y};
}

TEST(ScriptHashTest, MatchesValuesWorkedOutFromItsDefinition)
{
    const struct {
        int64_t seed, frame;
        uint64_t hash;
    } cases[] = {
        {0, 0, 0xe8683e430d4620d0ull},
        {1, 0, 0xf008fdb54de9b255ull},
        {0, 1, 0x4bdc844c968f9959ull},
        {12345, -7, 0xf0ad001395e9913aull},
        {-1, 100, 0x4fdd7d894ed13690ull},
        {0x7fffffff, int64_t(1) << 40, 0x136bd0303b5fff46ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(System::MixingStep::hash(c.seed, c.frame), c.hash) << c.seed << ", " << c.frame;
}

TEST_F(PlacementFilterTest, ShakeIsTheSameOnEveryRenderAndFollowsItsWave)
{
    // Random strength at frame 3 of an object 0 .. 99 on layer 0: seed 99 << 16, wave
    // cos(pi) = -1, the factors of the first two hash values.
    const auto exact = quake("X=10\nY=4\n周期=1", 3);
    EXPECT_NEAR(exact[0], -10 * 0.049409169703722f, 1e-5);
    EXPECT_NEAR(exact[1], -4 * 0.3507608473300934f, 1e-5);

    // Random strength: the same offsets every time, different from frame to frame.
    for (int32_t frame : {0, 1, 7}) {
        const auto first = quake("X=10\nY=10\n周期=1", frame);
        EXPECT_EQ(first, quake("X=10\nY=10\n周期=1", frame));
        EXPECT_LE(std::fabs(first[0]), 10.0f);
    }
    EXPECT_NE(quake("X=10\nY=10\n周期=1", 1), quake("X=10\nY=10\n周期=1", 2));
    EXPECT_NE(quake("X=10\nY=10\n周期=4\n複雑に振動=1", 3), quake("X=10\nY=10\n周期=4", 3));

    // A plain wave of period 3: X sin(pi r), its sign changing every three frames.
    const float s = std::sin(3.1415927f / 3);
    EXPECT_NEAR(quake("X=10\nY=0\n周期=3\nランダムに強さを変える=0", 1)[0], 10 * s, 1e-4);
    EXPECT_NEAR(quake("X=10\nY=0\n周期=3\nランダムに強さを変える=0", 4)[0], -10 * s, 1e-4);
    // Period 1 without random strength shakes with the cosine: whole frames are not still.
    EXPECT_NEAR(quake("X=10\nY=4\n周期=1\nランダムに強さを変える=0", 0)[0], 10, 1e-4);
    EXPECT_NEAR(quake("X=10\nY=4\n周期=1\nランダムに強さを変える=0", 1)[1], -4, 1e-4);
}

TEST_F(PlacementFilterTest, OffScreenDrawingTakesThePlacementOnceAndPassesTheSecondTime)
{
    FilterHarness::Chain chain;
    chain.setFrameSize(40, 30);
    chain.add("effect.name=座標\nX=5\nY=-3");
    chain.add("effect.name=拡大率\n拡大率=200");
    chain.add("effect.name=オフスクリーン描画");
    chain.add("effect.name=オフスクリーン描画");
    const auto r = chain.run(filled(4, 4, {1, 1, 1, 1}));
    ASSERT_TRUE(r.picture);
    ASSERT_EQ(r.image.width, 40u);
    ASSERT_EQ(r.image.height, 30u);
    // The 4 x 4 picture zoomed twice sits at the frame's middle moved by (5, -3).
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            if (x >= 22 && x < 28 && y >= 9 && y < 15) {
                ASSERT_NEAR(r.image.at(x, y)[3], 1.0f, kSampler) << x << ", " << y;
            } else if (x < 20 || x >= 30 || y < 7 || y >= 17) {
                ASSERT_EQ(r.image.at(x, y)[3], 0.0f) << x << ", " << y;
            }
        }
    const auto& p = r.placement;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.scaleX, 1);
    EXPECT_TRUE(chain.section().offscreen);
    EXPECT_TRUE(chain.section().drawn) << "the handle becomes a point";
    EXPECT_FALSE(chain.section().split);
}

TEST_F(PlacementFilterTest, ImageLoopRepeatsAndShiftsWithWrapAround)
{
    const Picture input = noisy(8, 6);
    const auto copy = runChain({"effect.name=画像ループ"}, input);
    ASSERT_TRUE(copy.picture);
    EXPECT_TRUE(same(copy.image, input, kOnePass));

    const auto swapped = runChain({"effect.name=画像ループ\nオフセットX=0.5"}, input);
    EXPECT_TRUE(same(swapped.image, made(8, 6, [&](uint32_t x, uint32_t y) { return input.at((x + 4) % 8, y); }),
        kOnePass));

    const auto grid = runChain({"effect.name=画像ループ\n横回数=3\n縦回数=2\nオフセットY=0.5"}, input);
    EXPECT_TRUE(same(grid.image, made(24, 12, [&](uint32_t x, uint32_t y) { return input.at(x % 8, (y + 3) % 6); }),
        kOnePass));
    EXPECT_EQ(grid.placement.centreX, 0);
    EXPECT_TRUE(grid.drawings.empty());

    // Shifts of whole pixels either way, each tile in four pieces, after a picture of the
    // same size with other pixels.
    runChain({"effect.name=画像ループ\n横回数=2\n縦回数=2"}, noisy(8, 6, 2));
    const auto shifted = runChain({"effect.name=画像ループ\n横回数=2\n縦回数=2\nオフセットX=-0.25\nオフセットY=1.5"}, input);
    EXPECT_TRUE(same(shifted.image,
        made(16, 12, [&](uint32_t x, uint32_t y) { return input.at((x + 6) % 8, (y + 3) % 6); }), kOnePass));

    // Half a pixel: the filtered read between neighbours, wrapping.
    const auto half = runChain({"effect.name=画像ループ\nオフセットX=0.0625"}, input);
    EXPECT_TRUE(same(half.image, made(8, 6, [&](uint32_t x, uint32_t y) {
        const Pixel l = input.at(x, y), r = input.at((x + 1) % 8, y);
        return Pixel{(l[0] + r[0]) / 2, (l[1] + r[1]) / 2, (l[2] + r[2]) / 2, (l[3] + r[3]) / 2};
    }), kSampler));
}

TEST_F(PlacementFilterTest, ImageLoopAsSeparateObjectsDrawsEachThroughTheLaterFilters)
{
    FilterHarness::Chain chain;
    chain.setFrameSize(40, 20);
    chain.add("effect.name=画像ループ\n横回数=2\n個別オブジェクト=1");
    chain.add("effect.name=座標\nY=2");
    const auto r = chain.run(filled(8, 6, {0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(r.picture);
    ASSERT_EQ(r.drawings.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& d = r.drawings[size_t(i)];
        EXPECT_EQ(d.index, i);
        EXPECT_EQ(d.count, 2);
        EXPECT_EQ(d.width, 8u);
        EXPECT_EQ(d.x, i == 0 ? -4.0f : 4.0f);
        EXPECT_EQ(d.y, 2.0f);
    }
    // Side by side in the frame: columns 12 .. 27, rows 9 .. 14.
    EXPECT_NEAR(r.frame.at(12, 9)[3], 0.5f, kOnePass);
    EXPECT_NEAR(r.frame.at(27, 14)[3], 0.5f, kOnePass);
    EXPECT_EQ(r.frame.at(11, 9)[3], 0.0f);
    EXPECT_EQ(r.frame.at(20, 8)[3], 0.0f);
    EXPECT_TRUE(chain.section().split);
}

TEST_F(PlacementFilterTest, ObjectDivideDrawsTilesWhereTheyWere)
{
    const Picture input = noisy(10, 10);
    FilterHarness::Chain chain;
    chain.setFrameSize(20, 20);
    chain.add("effect.name=オブジェクト分割\n横分割数=3\n縦分割数=3");
    const auto r = chain.run(input);
    EXPECT_FALSE(r.picture);
    ASSERT_EQ(r.drawings.size(), 9u);
    const uint32_t sides[] = {3, 3, 4};
    const float offsets[] = {-3.5f, -0.5f, 3.0f};
    for (int i = 0; i < 9; ++i) {
        const auto& d = r.drawings[size_t(i)];
        EXPECT_EQ(d.width, sides[i % 3]);
        EXPECT_EQ(d.height, sides[i / 3]);
        EXPECT_EQ(d.x, offsets[i % 3]);
        EXPECT_EQ(d.y, offsets[i / 3]);
        EXPECT_EQ(d.index, i);
        EXPECT_EQ(d.count, 9);
    }
    // Together the tiles give the picture back at its place.
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            ASSERT_TRUE(near(r.frame.at(x + 5, y + 5), input.at(x, y), kOnePass)) << x << ", " << y;
}

TEST_F(PlacementFilterTest, ObjectDivideDrawsMoreTilesThanOneBatchInOrder)
{
    // 20 x 20 tiles of 2 x 2: tiles are cut in batches and their pictures reused by later
    // tiles, yet each is drawn from its own part, numbered in order.
    const Picture input = noisy(40, 40, 7);
    FilterHarness::Chain chain;
    chain.setFrameSize(40, 40);
    chain.add("effect.name=オブジェクト分割\n横分割数=20\n縦分割数=20");
    const auto r = chain.run(input);
    ASSERT_EQ(r.drawings.size(), 400u);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(r.drawings[size_t(i)].index, i);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            ASSERT_TRUE(near(r.frame.at(x, y), input.at(x, y), kOnePass)) << x << ", " << y;
}

TEST_F(PlacementFilterTest, ObjectDivideTilesGrownOverTheirNeighboursAreComposedOverThem)
{
    // Two tiles of 5 x 4, each grown by 4 repeated columns on the right with its middle kept:
    // 9 wide, from 2 left of its place. The second lies over the first's last four columns and
    // composes over them; everywhere else a tile lies on nothing.
    const Picture input = noisy(10, 4, 3);
    FilterHarness::Chain chain;
    chain.setFrameSize(20, 20);
    chain.add("effect.name=オブジェクト分割\n横分割数=2\n縦分割数=1");
    chain.add("effect.name=領域拡張\n右=4\n塗りつぶし=1");
    const auto r = chain.run(input);
    ASSERT_EQ(r.drawings.size(), 2u);
    auto tile = [&](int64_t first, int64_t x, uint32_t y) {
        return x < 0 || x >= 9 ? Pixel{0, 0, 0, 0} : input.at(uint32_t(first + std::min<int64_t>(x, 4)), y);
    };
    for (uint32_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 20; ++x) {
            const Pixel under = tile(0, x - 3, y), over = tile(5, x - 8, y);
            Pixel expected;
            for (int c = 0; c < 4; ++c)
                expected[c] = over[c] + under[c] * (1.0f - over[3]);
            ASSERT_TRUE(near(r.frame.at(uint32_t(x), y + 8), expected, kOnePass)) << x << ", " << y;
        }
}

TEST_F(PlacementFilterTest, ObjectDivideSkipsTilesOfNothingButCountsThem)
{
    // 15 columns of a 10-pixel picture: five of them are empty.
    const auto r = runChain({"effect.name=オブジェクト分割\n横分割数=15\n縦分割数=1"}, noisy(10, 4));
    EXPECT_FALSE(r.picture);
    ASSERT_EQ(r.drawings.size(), 10u);
    std::vector<int32_t> indices;
    for (const auto& d : r.drawings) {
        EXPECT_EQ(d.width, 1u);
        EXPECT_EQ(d.count, 15);
        indices.push_back(d.index);
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14}));
}

} // namespace
