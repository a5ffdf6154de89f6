// An 8-bit picture reduced for the screen: every destination pixel within a level of the exact
// area average of the source pixels it covers, at the preview's sizes of 4K and 1080p frames
// and at odd small ones; a reused target is overwritten entirely; a picture reduced while its
// rows are made gives the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/draw/CanvasScale.h"

namespace {

using Platform::Canvas;
using Platform::CanvasFormat;

// Premultiplied noise: each colour byte at most its alpha.
Canvas noisePicture(int width, int height, uint32_t seed)
{
    Canvas picture(width, height, CanvasFormat::Bgra8);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = picture.bits() + picture.bytesPerLine() * size_t(y);
        for (int x = 0; x < width; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t alpha = (seed >> 24) < 64 ? 255 : uint8_t(seed >> 24);
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(((seed >> (c * 8)) & 0xff) * alpha / 255);
            p[3] = alpha;
        }
    }
    return picture;
}

// The exact area average along one side: weight of source pixel k in destination pixel i.
std::vector<std::vector<std::pair<int, double>>> exactShares(int from, int to)
{
    std::vector<std::vector<std::pair<int, double>>> shares;
    shares.resize(size_t(to));
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        for (int k = int(begin); k < from && k < end; ++k)
            if (const double part = std::min(end, k + 1.0) - std::max(begin, double(k)); part > 0)
                shares[size_t(i)].push_back({k, part / scale});
    }
    return shares;
}

// The largest difference, in levels, between the reduced picture and the exact average.
int largestDifference(const Canvas& source, const Canvas& reduced)
{
    const int w = reduced.width(), h = reduced.height(), sw = source.width();
    const auto across = exactShares(sw, w), down = exactShares(source.height(), h);
    std::vector<double> rows(size_t(sw) * 4);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        std::fill(rows.begin(), rows.end(), 0.0);
        for (const auto& [k, share] : down[size_t(y)]) {
            const uint8_t* in = source.bits() + source.bytesPerLine() * size_t(k);
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] += share * in[i];
        }
        const uint8_t* out = reduced.bits() + reduced.bytesPerLine() * size_t(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double exact = 0;
                for (const auto& [k, share] : across[size_t(x)])
                    exact += share * rows[size_t(k) * 4 + size_t(c)];
                worst = std::max(worst, int(std::ceil(std::abs(out[x * 4 + c] - exact) - 1e-9)));
            }
    }
    return worst;
}

TEST(CanvasScale, ReducedPixelsAreWithinALevelOfTheAreaAverage)
{
    struct Case {
        int width, height, toWidth, toHeight;
    };
    // The preview's fitted 4K and 1080p frames, a whole factor, one side kept, a row into
    // one pixel, and sizes where a pixel's shares end off the source's pixel edges.
    for (const Case c : {Case{3840, 2160, 723, 406}, Case{3840, 2160, 640, 360}, Case{1920, 1080, 723, 406},
             Case{1920, 1080, 577, 325}, Case{9, 5, 9, 2}, Case{32, 3, 1, 1}, Case{7, 5, 3, 2}, Case{3, 1000, 2, 32}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight);
        const Canvas source = noisePicture(c.width, c.height, uint32_t(c.width * 31 + c.height));
        const Canvas reduced = Platform::reduceCanvas(source, c.toWidth, c.toHeight);
        ASSERT_EQ(reduced.width(), c.toWidth);
        ASSERT_EQ(reduced.height(), c.toHeight);
        ASSERT_EQ(reduced.format(), CanvasFormat::Bgra8);
        EXPECT_LE(largestDifference(source, reduced), 1);

        // Into a target that held another picture: every pixel written again.
        Canvas reused(c.toWidth, c.toHeight, CanvasFormat::Bgra8);
        reused.clear({0.3f, 0.6f, 0.9f, 1.0f});
        Platform::reduceCanvasInto(source, reused);
        for (int y = 0; y < c.toHeight; ++y)
            ASSERT_TRUE(std::equal(reused.bits() + reused.bytesPerLine() * size_t(y),
                reused.bits() + reused.bytesPerLine() * size_t(y) + size_t(c.toWidth) * 4,
                reduced.bits() + reduced.bytesPerLine() * size_t(y)))
                << "row " << y;

        // Made row by row while it is reduced: the same picture and the same reduction, each
        // row written into the picture once.
        Canvas made(c.width, c.height, CanvasFormat::Bgra8), madeReduced(c.toWidth, c.toHeight, CanvasFormat::Bgra8);
        std::vector<std::atomic<int>> writes(size_t(c.height));
        Platform::makeAndReduce(made, madeReduced, [&](uint32_t from, uint32_t to, uint8_t* rows, size_t pitch) {
            const bool intoPicture = rows >= made.bits() && rows < made.bits() + made.bytesPerLine() * size_t(c.height);
            for (uint32_t y = from; y < to; ++y) {
                std::memcpy(rows + pitch * (y - from), source.bits() + source.bytesPerLine() * y, size_t(c.width) * 4);
                if (intoPicture)
                    ++writes[y];
            }
        });
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(writes[size_t(y)].load(), 1) << "row " << y;
            ASSERT_TRUE(std::equal(made.bits() + made.bytesPerLine() * size_t(y),
                made.bits() + made.bytesPerLine() * size_t(y) + size_t(c.width) * 4,
                source.bits() + source.bytesPerLine() * size_t(y)))
                << "made row " << y;
        }
        for (int y = 0; y < c.toHeight; ++y)
            ASSERT_TRUE(std::equal(madeReduced.bits() + madeReduced.bytesPerLine() * size_t(y),
                madeReduced.bits() + madeReduced.bytesPerLine() * size_t(y) + size_t(c.toWidth) * 4,
                reduced.bits() + reduced.bytesPerLine() * size_t(y)))
                << "reduced row " << y;
    }
}

// Opaque white stays white however many pixels one destination pixel sums.
TEST(CanvasScale, WhiteStaysWhiteOverManySourcePixels)
{
    for (const auto& [width, height] : {std::pair{16384, 3}, std::pair{32, 32}, std::pair{4000, 4000}}) {
        Canvas source(width, height, CanvasFormat::Bgra8);
        source.clear({1.0f, 1.0f, 1.0f, 1.0f});
        const Canvas reduced = Platform::reduceCanvas(source, 1, 1);
        EXPECT_EQ(reduced.pixel(0, 0), (Platform::DrawColor{1.0f, 1.0f, 1.0f, 1.0f})) << width << "x" << height;
    }
}

} // namespace
