// The arithmetic of the Edit and Display menus: custom moves, the frame range and the zoom
// steps, each as a table of cases.
#include <gtest/gtest.h>

#include "menu/MenuRules.h"
#include "system/LogCapture.h"

using namespace Menu::MenuRules;

// A text ending in "f" is a frame count. Other numbers are seconds, multiplied by rate / scale and
// rounded: "10" at 30000/1001 is 299.7, so 300 frames. Text that doesn't parse, a number too large
// and a rate of 0 give no value.
TEST(MenuRules, CustomMoveAmounts)
{
    struct Case {
        const char16_t* text;
        int32_t rate, scale;
        std::optional<int32_t> frames;
    } cases[] = {
        {u"5f", 30, 1, 5},
        {u"30f", 30, 1, 30},
        {u"1.5", 30, 1, 45},
        {u"1", 30, 1, 30},
        {u"10", 30000, 1001, 300},
        // Halves away from zero: 0.05 s at 30 fps is 1.5 frames.
        {u"0.05", 30, 1, 2},
        {u"1.5f", 30, 1, std::nullopt},
        {u"abc", 30, 1, std::nullopt},
        {u"", 30, 1, std::nullopt},
        {u".5", 30, 1, std::nullopt},
        {u"5.", 30, 1, std::nullopt},
        {u"-5", 30, 1, std::nullopt},
        {u"99999999999f", 30, 1, std::nullopt},
        {u"99999999999", 30, 1, std::nullopt},
        {u"1", 0, 1, std::nullopt},
    };
    // The message narrows each UTF-16 unit to a char, which is enough because the case texts are
    // plain ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(customMoveFrames(c.text, c.rate, c.scale), c.frames)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(MenuRules, FrameRangeEnds)
{
    // A from or to of -1 stands for an end that isn't set. With 5 to 50 set, a start at 60 lies
    // past the old end, so the end moves to the last frame, 100.
    struct Case {
        bool start;
        int32_t from, to, current, last;
        std::pair<int32_t, int32_t> range;
    } cases[] = {
        {true, -1, -1, 10, 100, {10, 100}},
        {true, 5, 50, 20, 100, {20, 50}},
        {true, 5, 50, 60, 100, {60, 100}},
        // Beyond the last frame with no end: (last frame, current frame).
        {true, -1, -1, 150, 100, {100, 150}},
        {false, 5, 50, 20, 100, {5, 20}},
        // An end before the start resets the start to frame 0.
        {false, 30, 50, 20, 100, {0, 20}},
        {false, -1, -1, 20, 100, {0, 20}},
    };
    for (const auto& c : cases) {
        // The last frame matters only when the start is set; rangeWithEnd doesn't take it.
        const auto range = c.start ? rangeWithStart(c.from, c.to, c.current, c.last) : rangeWithEnd(c.from, c.to, c.current);
        EXPECT_EQ(range, c.range) << c.start << " " << c.from << " " << c.to << " " << c.current;
    }
}

TEST(MenuRules, ZoomSteps)
{
    // 3900 * 1.1 is 4290, which is held at the upper limit of 4000.
    EXPECT_EQ(scalePreviewZoom(3900, 1.1), 4000);
    EXPECT_EQ(scalePreviewZoom(11, 0.9), 10);
    EXPECT_EQ(scalePreviewZoom(100, 1.1), 110);
    EXPECT_EQ(scalePreviewZoom(67, 0.9), 60); // 60.3
    EXPECT_EQ(scalePreviewZoom(15, 1.1), 17); // 16.5, away from zero
    // Each row gives a timeline zoom and the results of one step in and one step out. At 100000
    // zooming in stays put, as zooming out does at 20. 12345 is between steps: zooming in gives
    // 15000, zooming out 20.
    struct Case {
        int32_t zoom, in, out;
    } cases[] = {{10000, 15000, 7500}, {20, 30, 20}, {100000, 100000, 75000}, {12345, 15000, 20}, {1, 20, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(timelineZoomIn(c.zoom), c.in) << c.zoom;
        EXPECT_EQ(timelineZoomOut(c.zoom), c.out) << c.zoom;
    }
}

TEST(MenuRules, PreviewZoomListSkipsWhatIsNoIntegerWithAWarning)
{
    LogCapture capture;
    // The negative -5 is dropped as well, but without a warning: the log holds a single line, the
    // one for "abc".
    EXPECT_EQ(parsePreviewZoom("0,abc,50,-5,100"), (std::vector<int32_t>{0, 50, 100}));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(std::string(capture.lines[0].type->name), "WARN");
    EXPECT_NE(capture.lines[0].text.find("abc"), std::string::npos) << capture.lines[0].text;
    // Blanks around a number are accepted, while an empty field and a number with trailing letters
    // are skipped.
    EXPECT_EQ(parsePreviewZoom("0, 50 ,,200,12x"), (std::vector<int32_t>{0, 50, 200}));
    EXPECT_TRUE(parsePreviewZoom("").empty());
    EXPECT_EQ(previewZoomLabel(0), u"WindowSize");
    EXPECT_EQ(previewZoomLabel(150), u"150%");
}
