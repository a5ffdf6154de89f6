// The preview's arithmetic: where the picture lies at a zoom, the zoom that fits, the zoom
// button's drag, the levels of a frame's sound and the zoom list from the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "component/PreviewGeometry.h"
#include "system/Log.h"

namespace {

using namespace Component::PreviewGeometry;

TEST(PreviewGeometry, PlacesThePictureAtEachZoom)
{
    struct Case {
        int32_t w, h, cw, ch, zoom, sx, sy;
        float left, top, right, bottom;
        bool bars;
        int32_t contentW, contentH;
    };
    const Case cases[] = {
        // Fit letterboxes a wide frame, pillarboxes a tall one.
        {1920, 1080, 1000, 1000, 0, 0, 0, 0, 218.75f, 1000, 781.25f, false, 0, 0},
        {1080, 1920, 1000, 1000, 0, 0, 0, 218.75f, 0, 781.25f, 1000, false, 0, 0},
        // 50 % fits and is centred on whole pixels.
        {640, 360, 1000, 500, 50, 0, 0, 340, 160, 660, 340, false, 0, 0},
        // 200 % overflows both ways: the bars' positions move it by whole pixels.
        {640, 360, 1000, 500, 200, 0, 0, 0, 0, 1280, 720, true, 1280, 720},
        {640, 360, 1000, 500, 200, 140, 110, -140, -110, 1140, 610, true, 1280, 720},
        // Overflowing one way only keeps the other centred.
        {640, 360, 1000, 800, 200, 140, 5, -140, 40, 1140, 760, true, 1280, 720},
    };
    for (const Case& c : cases) {
        const auto r = displayRect(c.w, c.h, c.cw, c.ch, c.zoom, c.sx, c.sy);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch << " at " << c.zoom);
        EXPECT_FLOAT_EQ(r.left, c.left);
        EXPECT_FLOAT_EQ(r.top, c.top);
        EXPECT_FLOAT_EQ(r.right, c.right);
        EXPECT_FLOAT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(r.bars, c.bars);
        EXPECT_EQ(r.contentWidth, c.contentW);
        EXPECT_EQ(r.contentHeight, c.contentH);
    }
    // No picture, or one with a zero side: nothing to place.
    EXPECT_TRUE(displayRect(0, 1080, 1000, 1000, 0).empty());
    EXPECT_TRUE(displayRect(1920, 0, 1000, 1000, 100).empty());
}

TEST(PreviewGeometry, FitZoomAndZoomDrag)
{
    EXPECT_EQ(fitZoom(1920, 1080, 1000, 1000), 52);
    EXPECT_EQ(fitZoom(640, 360, 640, 360), 100);
    EXPECT_EQ(fitZoom(0, 360, 640, 360), 100);

    struct Case {
        int32_t zoom, dy, expected;
    };
    const Case cases[] = {
        {100, -20, 110}, // round(1.01^10 x 100)
        {100, -1, 100},  // k = 0
        {100, 20, 91},
        {4000, -20, 4000},
        {10, -2, 11},    // too small to move by a percent: one step
        {11, 2, 10},
        {10, 400, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragZoom(c.zoom, c.dy), c.expected) << c.zoom << " dragged " << c.dy;
}

TEST(PreviewGeometry, LevelsTakeTheLargestMagnitude)
{
    // A wave whose loudest sample is negative is as loud as its magnitude.
    const std::vector<float> negative{-0.5f, 0.25f, -0.1f, 0.0f};
    const auto level = measureChannel(negative.data(), negative.size());
    EXPECT_NEAR(level.peak, -6.0206f, 1e-3f);
    const double rms = std::sqrt((0.25 + 0.0625 + 0.01) / 4.0);
    EXPECT_NEAR(level.rms, 20.0 * std::log10(rms), 1e-3);

    const std::vector<float> silence(16, 0.0f);
    EXPECT_EQ(measureChannel(silence.data(), silence.size()).peak, -60.0f);
    EXPECT_EQ(measureChannel(silence.data(), silence.size()).rms, -60.0f);
    EXPECT_EQ(measureChannel(nullptr, 0).peak, -60.0f);
    const std::vector<float> loud{1000.0f};
    EXPECT_EQ(measureChannel(loud.data(), 1).peak, 60.0f);

    // The meter's heights: round(H x (dB + 60) / 60), clamped to the bar.
    EXPECT_EQ(levelHeight(300, -6.0206f), 270);
    EXPECT_EQ(levelHeight(300, -60.0f), 0);
    EXPECT_EQ(levelHeight(300, 12.0f), 300);
}

TEST(PreviewGeometry, ZoomListSkipsWhatIsNoZoomWithOneWarning)
{
    std::vector<std::string> warnings;
    System::Log::setSink([&](const System::Log::Type& type, const char*, const char* text) {
        if (std::string(type.name) == "WARN")
            warnings.push_back(text);
    });
    EXPECT_EQ(parseZoomList(u"0, 50,100,200"), (std::vector<int32_t>{0, 50, 100, 200}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(parseZoomList(u""), std::vector<int32_t>{});
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(parseZoomList(u"0,abc,-5,100,1.5,,300x"), (std::vector<int32_t>{0, 100}));
    System::Log::setSink({});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("PreviewZoom"), std::string::npos) << warnings[0];
}

} // namespace
