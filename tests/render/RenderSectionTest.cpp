// The render section's own services: section positions, the activity rule and the section
// list, the sample range of a frame, the audio filter walk and the transforms.
#include "render/RenderTestSupport.h"

#include <cmath>

#include "media/RenderBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/RowMatrix.h"
#include "system/IniFile.h"

namespace {

using namespace RenderTest;
using Render::RenderSection;
using Render::RowMatrix;

// sections holds middle points as offsets from start, not scene frames: {10} on an object from 100
// puts the boundary at 110. index and the fields after it are the expected results.
struct PositionCase {
    int32_t start, end;
    std::vector<int32_t> sections;
    int32_t frame;
    double time;
    int32_t index, count;
    double elapsed;
    int32_t length;
    double progress;
};

TEST(RenderSectionPosition, SectionIndexLengthAndProgress)
{
    // length runs from one boundary to the next or to end: 0..40 cut at 10 and 25 gives 10, 15 and
    // 15. progress spans the whole object, so frame 30 gives 30 / 40.
    const PositionCase cases[] = {
        // No middle points: one section over the whole object.
        {10, 40, {}, 10, 10, 0, 1, 0, 30, 0},
        {10, 40, {}, 40, 40, 0, 1, 30, 30, 1},
        // A one-frame object: length 1, progress 0.
        {5, 5, {}, 5, 5, 0, 1, 0, 1, 0},
        // Boundaries at +10 and +25 of an object 0..40: a frame on a boundary starts the next section.
        {0, 40, {10, 25}, 9, 9, 0, 3, 9, 10, 9.0 / 40},
        {0, 40, {10, 25}, 10, 10, 1, 3, 0, 15, 10.0 / 40},
        {0, 40, {10, 25}, 30, 30, 2, 3, 5, 15, 30.0 / 40},
        {0, 40, {10, 25}, 40, 40, 2, 3, 15, 15, 1},
        // A fractional time (time control) keeps the frame's section and measures from the time.
        {100, 120, {10}, 109, 109.5, 0, 2, 9.5, 10, 9.5 / 20},
    };
    for (const auto& c : cases) {
        Edit::Object object;
        object.start = c.start;
        object.end = c.end;
        object.sections = c.sections;
        Effect::SectionTime t;
        // frame picks the section, time measures inside it: in the last case frame 109 lies before
        // the boundary at 110, while time 109.5 gives elapsed 9.5.
        RenderSection::setSectionFrame(t, object, c.frame, c.time);
        SCOPED_TRACE(testing::Message() << "object " << c.start << ".." << c.end << " frame " << c.frame);
        EXPECT_EQ(t.index, c.index);
        EXPECT_EQ(t.count, c.count);
        EXPECT_DOUBLE_EQ(t.elapsed, c.elapsed);
        EXPECT_EQ(t.length, c.length);
        EXPECT_DOUBLE_EQ(t.progress, c.progress);
    }
}

// setObject must refresh the section time, range and middle points from the frame the section
// already has. Frame 15 lies past the boundary at 10, hence section 1.
TEST(RenderSectionPosition, SwitchingObjectsFollowsTheCurrentObject)
{
    SceneBuilder b;
    auto a = b.add(0, 0, 40, {input("a"), output("a.out")}, {10});
    Edit::Scene& scene = b.build();
    RenderSection s(&scene, 15);
    s.setObject(a);
    EXPECT_EQ(s.sectionTime.index, 1);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 40);
    ASSERT_EQ(s.middles.size(), 1u);
    // The value queries of the items read the same frame record.
    EXPECT_EQ(static_cast<const Effect::ObjectFrame&>(s).sectionTime(15).index, 1);
}

TEST(RenderSectionList, FilterObjectsDirectlyBelowApply)
{
    SceneBuilder b;
    auto top = b.add(0, 0, 99, {input("top"), output("top.out")});
    b.add(1, 0, 99, {filter("f1")});
    // An empty layer 2 and a hidden layer 3 do not stop the list.
    b.add(3, 0, 99, {input("hidden"), output("hidden.out")});
    b.add(4, 0, 99, {filter("f2")});
    // An active input object ends the list, so f3 below it must not show up for top.
    b.add(5, 0, 99, {input("other"), output("other.out")});
    b.add(6, 0, 99, {filter("f3")});
    Edit::Scene& scene = b.build();
    scene.getLayerEntry(3).layer->hide = true;

    RenderSection s(&scene, 10);
    s.layer = 0;
    s.setObject(top);
    s.makeSectionList(RenderSection::kVideo);
    EXPECT_EQ(listTags(s), (std::vector<std::string>{"top", "f1", "f2"}));

    // A disabled filter object is not active: it neither applies nor stops the list.
    scene.getLayerEntry(1).objects.front()->effects.front()->disabled = true;
    // The call replaces the list, so top appears once, and it reads disabled afresh without a
    // rebuild of the scene.
    s.makeSectionList(RenderSection::kVideo);
    EXPECT_EQ(listTags(s), (std::vector<std::string>{"top", "f2"}));
}

// The rows agree with a bit test of the two media values: 3 & 1 is not zero, so active; 3 & 4 is
// zero. Wanted media 0 accepts both values listed for it.
TEST(RenderSectionList, ActivityRuleByMedia)
{
    // {first effect's media, wanted media, active}
    const int table[][3] = {
        {1, 1, 1}, {2, 1, 0}, {3, 1, 1}, {4, 1, 0},
        {1, 2, 0}, {2, 2, 1}, {3, 2, 1},
        {1, 3, 1}, {2, 3, 1}, {3, 3, 1},
        {3, 4, 0}, {4, 4, 1}, {1, 4, 0},
        {1, 0, 1}, {4, 0, 1},
    };
    for (const auto& row : table) {
        Edit::Object object;
        object.effects.push_back(input("x", uint8_t(row[0])));
        EXPECT_EQ(RenderSection::isActive(object, uint8_t(row[1])), row[2] != 0) << row[0] << " for " << row[1];
    }
    Edit::Object disabled;
    disabled.effects.push_back(input("x"));
    disabled.effects.front()->disabled = true;
    EXPECT_FALSE(RenderSection::isActive(disabled, 1));
    // A filter object is active while any of its effects is enabled.
    Edit::Object filters;
    filters.effects.push_back(filter("f1"));
    filters.effects.push_back(filter("f2"));
    filters.effects.front()->disabled = true;
    EXPECT_TRUE(RenderSection::isActive(filters, 1));
}

// A range starts at frame * scale * audio rate / rate, rounded to the nearest sample, and ends
// where the next frame starts, so neighbours leave no gap. At 30000 / 1001 and 48000 Hz a frame
// lasts 1601.6 samples: frame 1 starts at 1602 and frame 2 at 3203 (from 3203.2), which leaves
// 1601.
TEST(RenderSectionSamples, FrameSampleRanges)
{
    // {rate, scale, audio rate, frame, start, count}
    const int64_t table[][6] = {
        {30, 1, 48000, 0, 0, 1600},
        {30, 1, 48000, 31, 49600, 1600},
        {30000, 1001, 48000, 0, 0, 1602},
        {30000, 1001, 48000, 1, 1602, 1601},
        {30000, 1001, 48000, 29, 46446, 1602},
        {30000, 1001, 44100, 2, 2943, 1471},
    };
    for (const auto& row : table) {
        Edit::Scene scene(0, 0);
        scene.videoRate = int32_t(row[0]);
        scene.videoScale = int32_t(row[1]);
        scene.audioRate = int32_t(row[2]);
        RenderSection s(&scene, int32_t(row[3]));
        const auto range = RenderSection::getFrameSampleRange(s);
        EXPECT_EQ(range.start, row[4]) << row[0] << "/" << row[1] << " frame " << row[3];
        EXPECT_EQ(range.count, row[5]) << row[0] << "/" << row[1] << " frame " << row[3];
    }
}

// The walk runs the object's own filters first, then those of the listed filter objects, and hands
// the buffer from one to the next. The sound's input and output effects are not called, and
// videoOnly is not listed for audio.
TEST(RenderSectionFilters, AudioFilterWalkRunsTheListAndRestoresTheObject)
{
    SceneBuilder b;
    auto sound = b.add(0, 0, 99, {input("snd", 2), output("snd.out", 2)});
    auto echo = filter("own", 2);
    sound->effects.push_back(echo);
    b.add(1, 0, 99, {filter("below", 2)});
    b.add(2, 0, 99, {filter("videoOnly", 1)});
    Edit::Scene& scene = b.build();
    RenderSection s(&scene, 3);
    s.setObject(sound);
    s.makeSectionList(RenderSection::kAudio);
    CallLog::get().take();

    auto buffer = std::make_unique<Media::AudioBuffer>();
    buffer->allocate(4, 2);
    for (int i = 0; i < 4; ++i)
        buffer->getChannel(0)[i] = buffer->getChannel(1)[i] = 1.0f;
    buffer = s.filterAudioWalk(std::move(buffer));
    ASSERT_TRUE(buffer);
    // Each of the two filters halves channel 0: 1.0 * 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(buffer->getChannel(0)[0], 0.25f);
    // Both lines say L0 although below lies on layer 1: the walk switches the section's object and
    // keeps its layer.
    EXPECT_EQ(CallLog::get().take(), (std::vector<std::string>{"filterA own L0 F3", "filterA below L0 F3"}));
    EXPECT_EQ(s.object, sound);

    // A filter that drops the sound ends the walk.
    static_cast<TestEffect&>(*echo).dropsBuffer = true;
    // own empties the buffer, so below is not called and the result is null. The object must be
    // put back on this path too.
    buffer = s.filterAudioWalk(std::move(buffer));
    EXPECT_FALSE(buffer);
    EXPECT_EQ(CallLog::get().take(), (std::vector<std::string>{"filterA own L0 F3"}));
    EXPECT_EQ(s.object, sound);
}

// A filter object without an output effect gets its view from the head of its section list; the
// section must still point at the filter object afterwards.
TEST(RenderSectionFilters, OutputViewOfAFilterObjectComesFromTheHead)
{
    SceneBuilder b;
    auto head = b.add(0, 0, 99, {input("head"), output("head.out")});
    auto below = b.add(1, 0, 99, {filter("f")});
    Edit::Scene& scene = b.build();
    RenderSection s(&scene, 0);
    s.setObject(head);
    s.makeSectionList(RenderSection::kVideo);
    s.setObject(below);
    CallLog::get().take();
    RenderSection::getOutputView(s);
    EXPECT_EQ(CallLog::get().take(), (std::vector<std::string>{"view head.out L0 F0"}));
    EXPECT_EQ(s.object, below);

    // A control object answers for itself.
    auto group = b.add(2, 0, 99, {control(u"グループ制御", "g", 0)});
    s.setObject(group);
    RenderSection::getOutputView(s);
    EXPECT_EQ(CallLog::get().take(), (std::vector<std::string>{"view g L0 F0"}));
}

// Divides by w to get the projected position and returns w itself as the fourth value. w must not
// be zero for the points passed in.
std::array<float, 4> project(const RowMatrix& m, float x, float y, float z)
{
    auto p = m.transform({x, y, z, 1});
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Plane zero must map the same way whatever the origin: x 480 gives 2 * 480 / 1920 = 0.5, and y
// changes sign, so -270 gives 0.5.
TEST(RenderSectionMatrices, ScreenProjectionKeepsPlaneZeroAtPixelSize)
{
    for (float origin : {0.0f, 300.0f, -700.0f}) {
        const RowMatrix m = RenderSection::getScreenProjection(origin, origin / 2, 1920, 1080);
        auto p = project(m, 480, -270, 0);
        EXPECT_NEAR(p[0], 2 * 480.0f / 1920, 1e-5f) << origin;
        EXPECT_NEAR(p[1], -2 * -270.0f / 1080, 1e-5f) << origin;
        EXPECT_NEAR(p[2], 51.2f / 1024, 1e-6f);
    }
    // Twice as far from the eye: half the size.
    const RowMatrix m = RenderSection::getScreenProjection(0, 0, 1920, 1080);
    // The same point gives 0.5 at z 0. Halving at z 1024 puts the eye 1024 in front of plane zero.
    EXPECT_NEAR(project(m, 480, 0, 1024)[0], 0.25f, 1e-5f);
}

TEST(RenderSectionMatrices, ObjectTransformOrder)
{
    Effect::OutputView v;
    v.x = 100;
    v.y = 50;
    v.rotationZ = 90;
    v.scaleX = 2;
    v.centreX = 10;
    // (20, 0): minus the centre (10, 0), doubled (20, 0), turned a quarter (0, 20), moved.
    auto p = RenderSection::getObjectTransform(v).transform({20, 0, 0, 1});
    // (0, 20) moved by (100, 50). Doubling before subtracting the centre would give 30 instead of
    // 20 and land y at 80.
    EXPECT_NEAR(p[0], 100, 1e-3f);
    EXPECT_NEAR(p[1], 70, 1e-3f);

    // A layer offset (10, 20) on 1920 x 1080 gives the last row (20 / 1920, -40 / 1080).
    SceneBuilder b;
    b.add(0, 0, 9, {input("a"), output("a.out")});
    Edit::Scene& scene = b.build();
    RenderSection s(&scene, 0);
    Effect::OutputView plain;
    auto layer = std::make_shared<Media::LayerMatrix>();
    // Elements 12 and 13 open the last row, which holds the translation for row vectors. Clip
    // space is two units wide, so 10 pixels become 20 / 1920; y is negated.
    layer->matrix[12] = 20.0f / 1920;
    layer->matrix[13] = -40.0f / 1080;
    Effect::OutputView shifted = plain;
    shifted.layerMatrix = layer;
    // The views differ in the layer matrix alone, so the difference leaves just the offset.
    auto a = project(s.getGroupCameraMatrix(plain), 0, 0, 0);
    auto c = project(s.getGroupCameraMatrix(shifted), 0, 0, 0);
    EXPECT_NEAR(c[0] - a[0], 20.0f / 1920, 1e-6f);
    EXPECT_NEAR(c[1] - a[1], -40.0f / 1080, 1e-6f);
}

TEST(RenderSectionMatrices, SineAndCosineStayCloseToTheTrueValues)
{
    // Just over three turns each way, so negative angles and angles outside one turn are tested
    // too.
    for (float a = -20.0f; a <= 20.0f; a += 0.01f) {
        float s, c;
        RowMatrix::sinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 2e-6f) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-6f) << a;
    }
    // Products follow row vectors: translate then scale moves the point before scaling.
    auto p = (RowMatrix::translation(1, 0, 0) * RowMatrix::scaling(3, 3, 3)).transform({1, 0, 0, 1});
    // (1 + 1) * 3 = 6; the other order would give 1 * 3 + 1 = 4.
    EXPECT_FLOAT_EQ(p[0], 6);
}

} // namespace

namespace {

TEST(RenderVideoWorkerSettings, RequiredValuesAreReadOrRefused)
{
    auto read = [](const char* system, const char* style) {
        System::IniFile config;
        config.loadMemory(system);
        System::IniFile colours;
        colours.loadMemory(style);
        return Render::RenderVideoWorker::readRequired(config.getSection("Config"), colours.getSection("Color"));
    };
    const auto values = read("[Config]\nTemporaryImageCacheSize=33177600\n", "[Color]\nClippingObjectMask=ff303060\n");
    EXPECT_EQ(values.temporaryCacheSize, 33177600);
    // The digits are red, green, blue, alpha, and the colour comes back multiplied by its alpha:
    // 60 gives a = 96 / 255, red ff becomes a, and 30 becomes 48 / 255 * a.
    const float a = float(0x60) / 255.0f;
    EXPECT_FLOAT_EQ(values.clippingMaskColour[0], a);
    EXPECT_FLOAT_EQ(values.clippingMaskColour[1], float(0x30) / 255.0f * a);
    EXPECT_FLOAT_EQ(values.clippingMaskColour[3], a);
    // Six digits are opaque.
    EXPECT_FLOAT_EQ(read("[Config]\nTemporaryImageCacheSize=1\n", "[Color]\nClippingObjectMask=ff0000\n").clippingMaskColour[3], 1.0f);

    // Gives the exception's text; the fallback matches neither expected message, so a read that
    // succeeds fails the check.
    auto failure = [&](const char* system, const char* style) -> std::string {
        try {
            read(system, style);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    };
    // One value is wrong at a time: here the size is missing and the colour is valid.
    EXPECT_NE(failure("[Config]\n", "[Color]\nClippingObjectMask=ff303060\n")
                  .find("ini file parameter invalid format(int) or undefined."),
        std::string::npos);
    EXPECT_NE(failure("[Config]\nTemporaryImageCacheSize=100\n", "[Color]\nClippingObjectMask=red\n")
                  .find("ini file parameter invalid format(RGB) or undefined."),
        std::string::npos);
}

} // namespace
