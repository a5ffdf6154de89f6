// A layer's own settings through tarvok2-render: its offset moves what it draws, a hidden
// layer is neither drawn nor heard and does not part a filter object from the object above
// it, and its volume and balance weigh its sound.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;
using TestSupport::square;

namespace {

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, pixels = 0;
};

// Where each opaque colour lies in the frame; nothing else may be drawn.
std::map<QRgb, Box> boxes(const QImage& image)
{
    std::map<QRgb, Box> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            Box& box = found[p]; // a part-covered pixel would stand apart by its alpha
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.pixels;
        }
    return found;
}

class LayerSettingsRenderTest : public TestSupport::RenderFixture {};

} // namespace

TEST_F(LayerSettingsRenderTest, AnOffsetMovesTheLayerAndAHiddenLayerNeitherDrawsNorPartsAFilterFromItsObject)
{
    // Layer 1 is offset by (10, -6); layer 2, hidden, holds a white square over the whole
    // frame; on frame 0 a blue-tinting filter object lies on layer 3, below the hidden layer.
    render(sceneHeader(64, 48) + "[layer.0]\nlayer=1\nx=10\ny=-6\n[layer.1]\nlayer=2\nhide=1\n"
            + object(0, 0, 0, 1, {square(8, "ff0000"), "標準描画"})
            + object(1, 1, 0, 1, {square(4, "00ff00"), "標準描画"})
            + object(2, 2, 0, 1, {square(64, "ffffff"), "標準描画"})
            + object(3, 3, 0, 0, {"単色化\n色=0000ff\n輝度を保持する=0"}),
        0, 1);

    struct Case {
        int frame;
        QRgb small; // the offset layer's square
    } cases[] = {{0, qRgb(0, 0, 255)}, {1, qRgb(0, 255, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto found = boxes(frame(c.frame));
        ASSERT_EQ(found.size(), 2u) << "the hidden layer's white square is not drawn";
        // The red square on layer 0 stays in the middle, out of the filter's reach.
        ASSERT_TRUE(found.count(qRgb(255, 0, 0)));
        const Box red = found.at(qRgb(255, 0, 0));
        EXPECT_EQ(red.left, 28);
        EXPECT_EQ(red.top, 20);
        EXPECT_EQ(red.pixels, 64);
        // The 4 x 4 square stands 10 to the right and 6 up: (42, 18) is its middle.
        ASSERT_TRUE(found.count(c.small)) << std::hex << c.small;
        const Box small = found.at(c.small);
        EXPECT_EQ(small.left, 40);
        EXPECT_EQ(small.top, 16);
        EXPECT_EQ(small.pixels, 16);
    }
}

TEST_F(LayerSettingsRenderTest, VolumeAndBalanceWeighTheLayersSoundAndAHiddenLayerIsNotHeard)
{
    const std::filesystem::path wave = run.root / "sine.wav";
    TestSupport::writeSine(wave, 1);
    const std::string sound = "音声ファイル\nファイル=" + wave.string();
    // Volume 50 halves both sides; balance 50 to the right halves the left once more.
    render(sceneHeader(64, 48, 30000, 1001) + "[layer.0]\nlayer=0\nvolume=50\nbalance=50\n[layer.1]\nlayer=1\nhide=1\n"
            + object(0, 0, 0, 29, {sound, "音声再生"}) + object(1, 1, 0, 29, {sound, "音声再生"}),
        0, 1, true);
    const std::vector<float> out = samples();
    // 30000/1001 at 48 kHz: frame 0 has 1602 samples, frame 1 has 1601.
    ASSERT_EQ(out.size(), size_t(3203 * 2));
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const float source = float(std::lround(16383.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000))) / 32768.0f;
        ASSERT_FLOAT_EQ(out[2 * i], 0.25f * source) << "left of sample " << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], 0.5f * source) << "right of sample " << i;
    }
}
