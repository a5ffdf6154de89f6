/*
 * Runs the noise and mosaic effects through the filter chain and compares the results with values
 * worked out again on the CPU. The number generator is checked against fixed values first, because
 * seedOffset uses that same generator to place the expected pattern, and an error in it could go
 * unseen in the picture tests. seedOffset and noiseFactor together give the expected factor for
 * the lattice types, while the ramp type has its own interpolation inside its test. The lattice
 * and the ramp are taken from NoiseImage itself, so these tests check how the tables are read
 * rather than what they hold.
 */
#include "FilterTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>

#include "effect/filter/NoiseFilter.h"
#include "resource/NoiseImage.h"
#include "system/MixingStep.h"

namespace {

using namespace FilterTest;

class NoiseMosaicTest : public Fixture {};

TEST(MixingStepTest, MatchesValuesWorkedOutFromItsDefinition)
{
    // The rows chain: 0 gives e6664c4f32c445c6, which is the input of the last row and also the
    // state of seed 0 in the table below.
    const struct {
        uint64_t from, to;
    } steps[] = {
        {0, 0xe6664c4f32c445c6ull},
        {1, 0xa822e24dc8e3fb18ull},
        {135829, 0x723c5dd6fc8f436full},
        {0xffffffffffffffffull, 0x0f445a4d7cb10689ull},
        {0xe6664c4f32c445c6ull, 0xe8683e430d4620d0ull},
    };
    for (const auto& s : steps)
        EXPECT_EQ(System::MixingStep::next(s.from), s.to) << std::hex << s.from;
    // The noise filter's seeds, and their first two values' remainders by 2^32 + 1.
    const struct {
        int64_t seed;
        uint64_t state, first, second;
        // As 2^32 is -1 modulo 2^32 + 1, a rest is the low half less the high half. For seed 0's
        // first value, 0x0d4620d0 - 0xe8683e43 is negative, so 2^32 + 1 is added, which gives
        // 618521230.
        uint64_t firstRest, secondRest;
    } seeds[] = {
        {0, 0xe6664c4f32c445c6ull, 0xe8683e430d4620d0ull, 0xcaf3851f5c44d153ull, 618521230, 2438024245},
        {7, 0xb023765236efcbcaull, 0xcb5a39c4b7ebc06aull, 0x77f607cc031208e1ull, 3968960167, 2333868310},
        {100, 0xcf4455d1b650866aull, 0x386a43a2f5aca8e2ull, 0xbcc20225f0afa4b8ull, 3175245120, 871211667},
    };
    for (const auto& s : seeds) {
        // The state is not used as a random value itself; the first value lies one step beyond it,
        // and seedOffset counts on the same order.
        const uint64_t a0 = Effect::NoiseFilter::seedState(s.seed);
        EXPECT_EQ(a0, s.state) << s.seed;
        EXPECT_EQ(System::MixingStep::next(a0), s.first) << s.seed;
        EXPECT_EQ(System::MixingStep::next(s.first), s.second) << s.seed;
        // The rest can be 2^32 itself, so a unit value runs from 0 to 1 with both ends included.
        EXPECT_EQ(System::MixingStep::unit(s.first), float(s.firstRest) / 4294967296.0f);
        EXPECT_EQ(System::MixingStep::unit(s.second), float(s.secondRest) / 4294967296.0f);
    }
}

// The noise factor of a lattice type (0, 1, 2, 4, 5) at pixel (x, y), no speed, at depth pz
// (the change), as the filter defines it over the smoothed lattice.
float noiseFactor(const std::vector<float>& lattice, int type, float level, float limit, float ox, float oy, int x,
    int y, float depth = 0)
{
    // Each layer k is the same 256 x 256 table moved by 79 in both directions. The mask wraps
    // every index, negative ones too, so positions left of or above the origin need no special
    // case.
    auto at = [&](int i, int j, int k) {
        return lattice[size_t(((j + 79 * k) & 255) * 256 + ((i + 79 * k) & 255))];
    };
    auto octave = [&](float px, float py, float pz) {
        const float cx = std::floor(px), cy = std::floor(py), cz = std::floor(pz);
        // A cosine weight in place of the plain fraction: it is 0 at 0, 0.5 at 0.5 and 1 at 1, and
        // flat at both ends, so the slope does not jump at lattice points.
        auto w = [](float f) { return (1.0f - std::cos(3.14159265f * f)) * 0.5f; };
        const float wx = w(px - cx), wy = w(py - cy), wz = w(pz - cz);
        const int i = int(cx), j = int(cy), k = int(cz);
        float layer[2];
        for (int d = 0; d < 2; ++d) {
            const float a = at(i, j, k + d) + (at(i + 1, j, k + d) - at(i, j, k + d)) * wx;
            const float b = at(i, j + 1, k + d) + (at(i + 1, j + 1, k + d) - at(i, j + 1, k + d)) * wx;
            layer[d] = a + (b - a) * wy;
        }
        return layer[0] + (layer[1] - layer[0]) * wz;
    };
    float px = float(x) + ox, py = float(y) + oy, pz = depth;
    // Type 4 needs the unscaled x for its stripes, and px is halved in the loop below.
    const float firstX = px;
    float sum = 0;
    // Halving the sum before each addition gives the first, finest octave a weight of 1/32 and the
    // sixth, coarsest one a weight of 1.
    for (int k = 0; k < 6; ++k) {
        const float o = octave(px, py, pz);
        sum = sum * 0.5f + (type == 0 || type == 5 ? o : std::fabs(o));
        px = px * 0.5f + 7.0f / 256;
        py = py * 0.5f + 17.0f / 256;
        // The added 31/256 puts the later octaves between two layers even when the depth starts at
        // 0, so still noise depends on the blend by wz as well.
        pz = pz * 0.5f + 31.0f / 256;
    }
    const float pi = 3.14159265f;
    // Types 1, 2 and 4 add absolute octaves, so their sum is not negative: type 1 falls from 1 and
    // type 2 rises from 0. Types 0 and 5 add signed octaves, where a sum of 0 gives 0.5.
    const float n = type == 1 ? 1.0f - 2.0f * sum
        : type == 2           ? 2.0f * sum
        : type == 4           ? std::sin(4 * pi * (0.5f - sum + firstX / 256)) * 0.5f + 0.5f
        : type == 5           ? std::sin(2 * pi * std::sin(8 * pi * sum)) * 0.5f + 0.5f
                              : sum + 0.5f;
    // What lies above the limit is stretched back over 0 to 1: with a limit of 0.1, a value of
    // 0.55 becomes 0.5. The limit has to stay below 1.
    const float v = std::clamp((n - limit) / (1.0f - limit), 0.0f, 1.0f);
    // Both branches give v at level 1. At 0.8 the factor runs from 0.2 to 1, at 1.5 from 0 to 0.5.
    return level > 1 ? (2 - level) * v : 1 - level * (1 - v);
}

// The pattern's offset for a seed, still (no speed), on a w x h picture at the cycle.
std::array<float, 2> seedOffset(int64_t seed, uint32_t w, uint32_t h, float cycle)
{
    // The first value after the state places x and the one after that y; swapping them would move
    // the pattern.
    const uint64_t a1 = System::MixingStep::next(Effect::NoiseFilter::seedState(seed));
    // Half the scaled size is taken off so that a cycle scales around the picture's middle. Seed 7
    // on a width of 41 at cycle 1 gives 236.57 - 20.5 = 216.07.
    return {System::MixingStep::unit(a1) * 256 - float(w) * cycle * 0.5f,
        System::MixingStep::unit(System::MixingStep::next(a1)) * 256 - float(h) * cycle * 0.5f};
}

TEST_F(NoiseMosaicTest, NoiseScalesAlphaByTheLatticePattern)
{
    const std::vector<float> lattice = Resource::NoiseImage::smoothedNoise();
    // A size that leaves part blocks of the pass at the right and the bottom.
    const uint32_t w = 41, h = 30;
    const auto [ox, oy] = seedOffset(7, w, h, 1.0f);
    // Mode 0 scales all four channels, mode 1 (明るさと乗算) the colour alone; every lattice type.
    for (int mode : {0, 1})
        for (int type : {0, 1, 2, 4, 5}) {
            // The colour-only mode is run with types 0 and 1 alone, since the type and the mode
            // are separate choices.
            if (mode == 1 && type > 1)
                continue;
            // The input is opaque white, so each output channel is the factor itself. The section
            // counts types from 1 and the code from 0.
            const auto result = runOne("effect.name=ノイズ\n強さ=80\nしきい値=10\nシード=7\nノイズの種類=Type" +
                    std::to_string(type + 1) + "\n合成モード=" + (mode == 0 ? "アルファ値と乗算" : "明るさと乗算") + "\n",
                filled(w, h, {1, 1, 1, 1}));
            ASSERT_TRUE(result.picture);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const float f = noiseFactor(lattice, type, 0.8f, 0.1f, ox, oy, int(x), int(y));
                    ASSERT_TRUE(near(result.image.at(x, y), {f, f, f, mode == 0 ? f : 1.0f}, kPasses))
                        << mode << " " << type << " at " << x << ", " << y;
                }
        }
    // Changing over time: at 1/3 s, 変化速度 7.3 puts the octaves at depths across several
    // layers of the lattice.
    const auto changing = runOne("effect.name=ノイズ\n強さ=80\nしきい値=10\nシード=7\n変化速度=7.3\n",
        filled(w, h, {1, 1, 1, 1}), [](FilterHarness::Chain& c) {
            c.setRate(30, 1);
            c.setFrame(10);
        });
    ASSERT_TRUE(changing.picture);
    // Above strength 100 the factor falls from the pattern's value to nothing; a higher
    // threshold stretches what is left of it.
    for (int type : {1, 5}) {
        // Strength 150 and threshold 35 reach noiseFactor as 1.5 and 0.35, which takes its branch
        // for levels above 1.
        const auto strong = runOne("effect.name=ノイズ\n強さ=150\nしきい値=35\nシード=7\nノイズの種類=Type" +
                std::to_string(type + 1) + "\n",
            filled(w, h, {1, 1, 1, 1}));
        ASSERT_TRUE(strong.picture);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float f = noiseFactor(lattice, type, 1.5f, 0.35f, ox, oy, int(x), int(y));
                ASSERT_TRUE(near(strong.image.at(x, y), {f, f, f, f}, kPasses)) << type << " strong at " << x << ", " << y;
            }
    }
    // Frame 10 at 30 frames a second with speed 7.3 gives a depth of 7.3, so the first octave
    // blends layers 7 and 8 and the second, at about 3.77, layers 3 and 4.
    const float depth = float(7.3 * (10.0 / 30.0) * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float f = noiseFactor(lattice, 0, 0.8f, 0.1f, ox, oy, int(x), int(y), depth);
            ASSERT_TRUE(near(changing.image.at(x, y), {f, f, f, f}, kPasses)) << "changing at " << x << ", " << y;
        }
}

// Type4 reads the shuffled ramp: still (no change), the value bilinear between the four
// ramp values around P, wrapping, less the threshold.
TEST_F(NoiseMosaicTest, NoiseRampTypeInterpolatesTheShuffledRamp)
{
    const std::vector<float> ramp = Resource::NoiseImage::shuffledRamp();
    const uint32_t w = 21, h = 13;
    const auto [ox, oy] = seedOffset(3, w, h, 1.5f);
    const auto result = runOne("effect.name=ノイズ\n強さ=60\nしきい値=20\nシード=3\n周期X=1.5\n周期Y=1.5\nノイズの種類=Type4\n",
        filled(w, h, {1, 1, 1, 1}));
    ASSERT_TRUE(result.picture);
    auto at = [&](int x, int y) { return ramp[size_t((y & 255) * 256 + (x & 255))]; };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The cycle scales the pixel position before the offset is added, and seedOffset got
            // the same 1.5: on a width of 21 it takes off 15.75.
            const float px = float(x) * 1.5f + ox, py = float(y) * 1.5f + oy;
            const float cx = std::floor(px), cy = std::floor(py), fx = px - cx, fy = py - cy;
            const int i = int(cx), j = int(cy);
            const float a = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
            const float b = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
            // Unlike the lattice types, the weights here are linear, and the threshold is
            // subtracted without stretching the rest back to 1.
            const float v = std::clamp(a + (b - a) * fy - 0.2f, 0.0f, 1.0f);
            const float f = 1 - 0.6f * (1 - v);
            ASSERT_TRUE(near(result.image.at(x, y), {f, f, f, f}, kPasses)) << x << ", " << y;
        }
}

TEST_F(NoiseMosaicTest, NoiseStrengthZeroAndTwoHundredAndRepeatedSeeds)
{
    const Picture input = noisy(20, 16);
    FilterHarness::Chain still;
    still.add("effect.name=ノイズ\n強さ=0\n");
    auto buffer = FilterHarness::upload(input);
    // The address is kept before the buffer is moved away; finding it again shows that strength 0
    // hands the input on instead of drawing a copy.
    const auto* address = buffer.get();
    auto same0 = still.run(std::move(buffer));
    EXPECT_EQ(same0.get(), address);
    EXPECT_TRUE(same(FilterHarness::readBack(*same0), input, kOnePass));

    // At strength 200 the factor is (2 - 2) * v = 0 whatever the pattern, so the result must be
    // exactly empty. The colour mode below still keeps the alpha.
    const auto cleared = runOne("effect.name=ノイズ\n強さ=200\n", input);
    EXPECT_TRUE(same(cleared.image, Picture(20, 16), 0));
    const auto black = runOne("effect.name=ノイズ\n強さ=200\n合成モード=明るさと乗算\n", input);
    for (size_t i = 0; i < input.pixels.size(); ++i)
        ASSERT_TRUE(near(black.image.pixels[i], {0, 0, 0, input.pixels[i][3]}, kOnePass)) << i;

    for (const char* type : {"Type1", "Type4", "Type5", "Type6"}) {
        const std::string section = std::string("effect.name=ノイズ\n強さ=70\n変化速度=40\nノイズの種類=") + type + "\n";
        auto frame = [](FilterHarness::Chain& c) { c.setFrame(12); };
        const auto first = runOne(section + "シード=3\n", input, frame);
        const auto again = runOne(section + "シード=3\n", input, frame);
        const auto other = runOne(section + "シード=4\n", input, frame);
        // The sizes must agree before memcmp reads both arrays, at 16 bytes a pixel. The same seed
        // has to repeat bit for bit, not just within a tolerance.
        ASSERT_EQ(first.image.pixels.size(), again.image.pixels.size());
        EXPECT_EQ(std::memcmp(first.image.pixels.data(), again.image.pixels.data(), first.image.pixels.size() * 16), 0)
            << type;
        EXPECT_FALSE(same(first.image, other.image, kOnePass)) << type;
    }
}

TEST_F(NoiseMosaicTest, MosaicBlocksAreCentredWithABoundaryInTheMiddle)
{
    // R = x on a 100-wide ramp: blocks of 12 from column -10 on (edge pixels repeated).
    const Picture ramp = made(100, 30, [](uint32_t x, uint32_t) { return Pixel{float(x) / 128, 0, 0, 1}; });
    const auto result = runOne("effect.name=モザイク\nサイズ=12\n", ramp);
    ASSERT_TRUE(result.picture);
    ASSERT_EQ(result.image.width, 100u);
    for (uint32_t x = 0; x < 100; ++x) {
        // Adding 10 keeps the division on non-negative numbers. Column 49 gives 59 / 12 = 4 and a
        // block from 38 to 49; column 50 gives 5 and starts the next one at 50.
        const int first = (int(x) + 10) / 12 * 12 - 10;
        float mean = 0;
        // The clamp repeats the edge pixels: the first block, -10 to 1, holds column 0 eleven
        // times and column 1 once.
        for (int k = first; k < first + 12; ++k)
            mean += float(std::clamp(k, 0, 99)) / 128 / 12;
        ASSERT_TRUE(near(result.image.at(x, 17), {mean, 0, 0, 1}, kPasses)) << "column " << x;
    }
    // The runs: 0-1, 2-13, ..., 98-99, with a boundary between columns 49 and 50.
    EXPECT_EQ(result.image.at(0, 0), result.image.at(1, 0));
    EXPECT_NE(result.image.at(1, 0), result.image.at(2, 0));
    EXPECT_EQ(result.image.at(2, 0), result.image.at(13, 0));
    EXPECT_NE(result.image.at(49, 0), result.image.at(50, 0));
    EXPECT_EQ(result.image.at(98, 0), result.image.at(99, 0));
    EXPECT_NE(result.image.at(97, 0), result.image.at(98, 0));

    // Blocks of one pixel change nothing, so the very buffer that went in must come out.
    auto buffer = FilterHarness::upload(ramp);
    const auto* address = buffer.get();
    FilterHarness::Chain one;
    one.add("effect.name=モザイク\nサイズ=1\n");
    EXPECT_EQ(one.run(std::move(buffer)).get(), address);
}

} // namespace
