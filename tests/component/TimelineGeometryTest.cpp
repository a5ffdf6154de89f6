// The timeline's shared arithmetic: columns and frames, zoom steps, hit parts, snapping,
// tempo lines and the ruler's ticks.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "component/TimeGaugeControl.h"
#include "component/TimelineGeometry.h"
#include "component/TimelineHit.h"
#include "edit/Scene.h"
#include "platform/draw/Painter.h"
#include "window/Menu.h"

using namespace Component;

namespace {

// Gives a view whose zoom counts ten-thousandths of a pixel per frame: 10000 is one pixel a frame,
// 20000 two, 5000 half of one. The row height of 30 is what the hit tests further down rely on
// when they turn a y into a layer.
TimelineView viewAt(int32_t zoom, int32_t first = 0)
{
    TimelineView v;
    v.zoom = zoom;
    v.firstFrame = first;
    v.layerHeight = 30;
    return v;
}

TEST(TimelineGeometry, ColumnsAndFramesMeetAtTheSameEdges)
{
    struct Case {
        int32_t zoom, first, x, frame;
    } cases[] = {
        {10000, 100, 0, 100}, {10000, 100, -1, 99},  // one pixel a frame: the column left of the view is the frame before
        {20000, 100, -1, 100},                        // wider frames: truncation toward zero keeps the first frame
        {20000, 100, 3, 101}, {5000, 0, 3, 6}, {100000, 0, 25, 2},
    };
    // frameAt divides x by the pixels per frame and drops the fraction toward zero: at zoom 20000,
    // x 3 is 1.5 frames and gives 101, while x -1 is -0.5 and stays on 100. At zoom 100000, x 25
    // is 2.5 frames and gives 2.
    for (const Case& c : cases)
        EXPECT_EQ(viewAt(c.zoom, c.first).frameAt(c.x), c.frame) << c.zoom << " " << c.x;
    // px adds half a pixel before its integer division, so it rounds where frameAt truncates. At
    // zoom 20 frame 1 gives (20 + 5000) / 10000 = 0, the same column as frame 0.
    EXPECT_EQ(viewAt(15000, 10).px(12), 3);  // (15000 x 2 + 5000) / 10000
    EXPECT_EQ(viewAt(20).px(1), viewAt(20).px(0)) << "a frame narrower than a pixel shares its column";
}

TEST(TimelineGeometry, ZoomStepsThroughTheTableAndClampsAtItsEnds)
{
    struct Case {
        int32_t zoom, steps, result;
    } cases[] = {
        {10000, 1, 15000}, {10000, -1, 7500}, {12345, 1, 20}, {20, -1, 20}, {100000, 1, 100000}, {100000, -30, 20},
    };
    // A zoom missing from the table has index -1, so one step up from 12345 lands on index 0,
    // which is 20. Steps past either end stop there, as 30 steps down from 100000 do.
    for (const Case& c : cases)
        EXPECT_EQ(TimelineZoom::step(c.zoom, c.steps), c.result) << c.zoom << " " << c.steps;
    EXPECT_EQ(TimelineZoom::indexOf(12345), -1);
    Edit::Scene scene(0, 0);
    // Storing treats an unknown zoom differently from stepping: the scene falls back to 10000, not
    // to the smallest entry.
    scene.displayZoom = 12345;
    EXPECT_EQ(int32_t(scene.displayZoom), 10000) << "a zoom off the table is stored as 10000";
}

TEST(TimelineGeometry, TempoLinesFallBackToBarsWhenBeatsAreNarrow)
{
    Edit::Scene scene(0, 0);
    scene.videoRate = 30;
    scene.videoScale = 1;
    // 120 beats a minute at 30 frames a second make a beat of 15 frames, and four beats make a bar
    // of 60. At zoom 10000 a beat is 15 pixels wide and passes the limit of 6 given to tempoLines;
    // at 3000 it does not.
    scene.tempoBpm = 120;
    scene.tempoBeat = 4;
    TempoLines beats = tempoLines(scene, viewAt(10000), 6);
    EXPECT_TRUE(beats.valid && beats.beats);
    EXPECT_DOUBLE_EQ(beats.period, 15.0);
    const TempoLines bars = tempoLines(scene, viewAt(3000), 6);
    EXPECT_TRUE(bars.valid);
    EXPECT_FALSE(bars.beats) << "a beat spans 5 pixels at zoom 3000";
    EXPECT_DOUBLE_EQ(bars.period, 60.0);
    EXPECT_EQ(findTempoLine(scene, viewAt(10000), 22), 15);
    EXPECT_EQ(findTempoLine(scene, viewAt(10000), 23), 30) << "half way rounds away from zero";
    EXPECT_EQ(findTempoLine(scene, viewAt(3000), 40), 60);
    // Without a tempo there is no grid, and the search answers -1 rather than a frame.
    scene.tempoBpm = 0;
    EXPECT_EQ(findTempoLine(scene, viewAt(10000), 40), -1);
}

TEST(TimelineGeometry, RulerTicksAdvanceByAtLeastOneFrame)
{
    // The step is ten interface pixels, scaled, expressed in frames: 10 x 1.5 at one pixel a frame
    // is 15. At ten pixels a frame and scale 0.5 that is half a frame, which is raised to 1.
    EXPECT_EQ(rulerMinorStep(1.0f, 10000), 10);
    EXPECT_EQ(rulerMinorStep(1.5f, 10000), 15);
    EXPECT_EQ(rulerMinorStep(1.0f, 100000), 1);
    // Ten interface pixels are less than one frame here: the step still moves the loop on.
    EXPECT_EQ(rulerMinorStep(0.5f, 100000), 1);
    EXPECT_EQ(rulerMinorStep(0.01f, 100000), 1);
    EXPECT_EQ(TimeGaugeControl::label(0, 30, 1), u"00:00:00.00");
    EXPECT_EQ(TimeGaugeControl::label(100, 30, 1), u"00:00:03.33");
    EXPECT_EQ(TimeGaugeControl::label(200, 30, 1), u"00:00:06.66") << "hundredths are truncated";
    // 3725 seconds are one hour, two minutes and five seconds, so each carry is exercised.
    EXPECT_EQ(TimeGaugeControl::label(30 * 3725, 30, 1), u"01:02:05.00");
}

class HitTest : public ::testing::Test {
protected:
    // Section values are offsets from the object's start, so {50} on an object starting at 100
    // puts a boundary at frame 150. The handle is copied before rebuild, so the result does not
    // depend on the reference staying valid through it.
    Edit::ObjectRef add(int32_t layer, int32_t start, int32_t end, std::vector<int32_t> sections = {})
    {
        auto& o = scene.createObject(layer, start, end);
        o->sections = std::move(sections);
        Edit::ObjectRef kept = o;
        scene.rebuild();
        return kept;
    }
    Edit::Scene scene{0, 0};
};

TEST_F(HitTest, EdgesBoundariesAndLockedLayers)
{
    // The end frame is inclusive, so the right edge is drawn at frame 200: x 207 is 7 pixels
    // outside it. Around the boundary at 150, x 157 is within reach and 159, 9 pixels away, is
    // body.
    const auto a = add(0, 100, 199, {50});
    const TimelineView v = viewAt(10000);
    struct Case {
        int32_t x, part, boundary;
    } cases[] = {
        {100, kPartStartEdge, -1}, {92, kPartStartEdge, -1},   // within 8 pixels outside
        {120, kPartBody, -1}, {150, kPartBoundary, 1}, {157, kPartBoundary, 1}, {159, kPartBody, -1},
        {199, kPartEndEdge, -1}, {207, kPartEndEdge, -1},
    };
    for (const Case& c : cases) {
        const HitPart hit = hitPart(scene, *a, v, c.x);
        EXPECT_EQ(hit.part, c.part) << c.x;
        EXPECT_EQ(hit.boundary, c.boundary) << c.x;
    }
    EXPECT_EQ(hitObject(scene, v, 150, 10), a);
    EXPECT_FALSE(hitObject(scene, v, 150, 40)) << "row 1 holds nothing";
    // Locking comes last because it changes the answer for x 100, which the table above expects to
    // be the start edge.
    scene.getLayerEntry(0).layer->lock = true;
    EXPECT_EQ(hitPart(scene, *a, v, 100).part, kPartBody) << "a locked layer offers the body only";
}

TEST_F(HitTest, AnEdgeWinsOnlyWhenStrictlyNearerThanABoundary)
{
    // Boundary at 104, start at 100: at x 102 both are 2 pixels away, the boundary wins.
    const auto a = add(0, 100, 199, {4});
    const TimelineView v = viewAt(10000);
    EXPECT_EQ(hitPart(scene, *a, v, 102).part, kPartBoundary);
    EXPECT_EQ(hitPart(scene, *a, v, 101).part, kPartStartEdge);
    // One frame at a small zoom still has edges.
    const auto b = add(1, 10, 10);
    EXPECT_EQ(viewAt(5000).px(10), 5);
    EXPECT_NE(hitPart(scene, *b, viewAt(5000), 5).part, kPartBody);
}

TEST_F(HitTest, SnappingSkipsTheSelectionAndKeepsTheFirstOfEqualCandidates)
{
    const auto a = add(0, 0, 29);
    const auto b = add(1, 40, 69);
    const TimelineView v = viewAt(10000);
    // The cursor is a snap candidate too, so it is parked far from the frames tried first.
    scene.cursorFrame = 300;
    EXPECT_EQ(snapFrame(scene, v, false, 45), 40);
    // Frame 35 is 5 away from both 30, after A, and 40, the start of B. The tie goes to the
    // candidate met first.
    EXPECT_EQ(snapFrame(scene, v, false, 35), 30) << "end + 1 of A";
    b->selected = true;
    EXPECT_EQ(snapFrame(scene, v, false, 45), 45) << "a selected object is no candidate";
    scene.cursorFrame = 47;
    EXPECT_EQ(snapFrame(scene, v, false, 45), 47);
    // findSnap only writes the offset when it finds something, so a value of 9 that survives shows
    // that nothing was in range.
    int32_t offset = 9;
    findSnap(scene, v, false, 100, offset);
    EXPECT_EQ(offset, 9) << "nothing within range leaves the offset";
    scene.tempoBpm = 120;
    scene.videoRate = 30;
    EXPECT_EQ(snapFrame(scene, v, true, 88), 90) << "the tempo grid gives a line every 15 frames";
    EXPECT_EQ(snapFrame(scene, v, false, 88), 88);
}

TEST(TimelineTexts, ProjectNamesKeepTheirAmpersandsInMenus)
{
    EXPECT_EQ(Window::menuLiteral(u"A&B"), u"A&&B");
    EXPECT_EQ(Window::menuLiteral(u"&&"), u"&&&&");
    EXPECT_EQ(Window::menuLiteral(u"plain"), u"plain");
}

} // namespace

// The waveform's columns composed in one picture look as fills of each column would: half
// of a column on each of its two pixels, partly covered ends, neighbours laid over each
// other; a translucent colour and columns taller than the row included.
TEST(TimelineWaveform, ComposedColumnsMatchAFillPerColumn)
{
    // The cases include a column of no height, one whose top lies below its bottom, one reaching
    // past both ends of the 30 rows, and a gap at 8, where a pixel gets only one neighbour's half.
    const std::vector<Component::WaveColumn> columns = {{3, 6.0f, 29.0f}, {4, 10.25f, 20.75f}, {5, 12.5f, 13.0f},
        {6, 14.0f, 14.0f}, {7, 2.6f, 17.4f}, {9, -4.0f, 40.0f}, {10, 22.0f, 18.5f}};
    for (const Platform::DrawColor colour : {Platform::DrawColor{0.2f, 0.9f, 0.4f, 1.0f},
             Platform::DrawColor{1.0f, 0.5f, 0.0f, 0.6f}}) {
        Platform::Canvas expected(12, 30, Platform::CanvasFormat::Bgra8);
        expected.clear({0, 0, 0, 0});
        {
            Platform::Painter painter(expected);
            // Each fill is shifted by half a pixel, so adjoining columns share a pixel. Two opaque
            // halves laid over each other cover 1 - 0.5 x 0.5 = 0.75 of it, not all, and the
            // composed picture has to reproduce that.
            for (const auto& k : columns)
                painter.fillRect({float(k.x) + 0.5f, std::min(k.top, k.bottom), float(k.x) + 1.5f,
                                     std::max(k.top, k.bottom)},
                    Platform::Brush::solid(colour));
            painter.end();
        }
        // Columns 3 to 10 touch pixels 3 to 11, hence a width of 9 starting at 3; the comparison
        // subtracts that origin from x.
        Platform::Canvas composed(9, 30, Platform::CanvasFormat::Bgra8);
        Component::composeWaveColumns(composed, columns, 3, colour);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 12; ++x) {
                const auto want = expected.pixel(x, y), got = composed.pixel(x - 3, y);
                // Alpha is compared along with the colours, and the tolerance of three 8-bit steps
                // leaves room for the two ways of blending to round differently.
                for (const auto& [a, b] : {std::pair{want.r, got.r}, std::pair{want.g, got.g},
                         std::pair{want.b, got.b}, std::pair{want.a, got.a}})
                    ASSERT_NEAR(a, b, 3.0f / 255.0f) << x << "," << y;
            }
    }
}
