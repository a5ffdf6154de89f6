// Where in its source a media input is at each frame of its object: playback range, speed
// over the sections, loop and backwards play, fitting the object to the media, and the
// range carried over when an object is split or its edges move.
#include <gtest/gtest.h>

#include <memory>

#include "cache/CacheService.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"
#include "effect/object/MovieLoad.h"
#include "render/RenderSection.h"
#include "undo/UpdateFlags.h"

namespace {

using Effect::EffectRequest;
using Effect::MovieLoad;

// A movie input whose media is a 10 s file at 30 fps, already read.
class PlayPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene->videoRate = 30;
        scene->videoScale = 1;
        scene->audioRate = 48000;
        // The object is exactly as long as the media: 300 frames at 30 fps for 10 seconds.
        object = scene->createObject(0, 0, 299);
        object->effects.push_back(movie);
        scene->rebuild();
        setMedia(10.0);
    }

    void setMedia(double seconds)
    {
        movie->mediaLength = seconds;
        movie->frameRate = 30;
        movie->hasVideo = true;
        // Marks the values set above as current, so that no file is opened for them.
        movie->infoGeneration = Cache::CacheService::getMediaGeneration();
    }
    void setSpeed(double percent) { movie->speedItem->setValue(0, percent); }
    void setRange(double start, double end)
    {
        // Value 0 of the position item is the start of the range and value 1 its end, both in
        // seconds.
        movie->positionItem->setValue(0, start);
        movie->positionItem->setValue(1, end);
    }
    void setLoop(bool on) { movie->loopItem->value = on; }

    Render::RenderSection at(int32_t frame)
    {
        Render::RenderSection section(scene.get(), frame);
        section.setObject(object);
        return section;
    }
    double videoAt(int32_t frame)
    {
        auto s = at(frame);
        return movie->getVideoPosition(s);
    }
    double audioAt(int32_t frame)
    {
        auto s = at(frame);
        return movie->getAudioPosition(s);
    }

    EffectRequest request(int32_t code, const Edit::ObjectRef& target, intptr_t argument = 0)
    {
        EffectRequest r;
        r.code = code;
        r.edit = &flags;
        r.object = target.get();
        // Takes the target's first effect, so the target needs one before a request is made for
        // it. The requests of a test share the one flags object.
        r.effect = target->effects.front();
        r.argument = argument;
        return r;
    }

    std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(0, 0);
    std::shared_ptr<MovieLoad> movie = std::make_shared<MovieLoad>();
    Edit::ObjectRef object;
    // Its initialiser reads scene, and members are initialised in the order of their declaration,
    // so it has to stay below that member.
    Undo::UpdateFlags flags = [this] {
        Undo::UpdateFlags f;
        f.scene = scene;
        return f;
    }();
};

// Speed is in percent, negative for backwards; the range and the expected source time, video, are
// in seconds; frame counts from the object's start at 0.
struct PositionCase {
    const char* name;
    double speed;
    double rangeStart;
    double rangeEnd;
    bool loop;
    int32_t frame;
    double video;
};

TEST_F(PlayPositionTest, SourceTimesFollowSpeedRangeLoopAndDirection)
{
    // Frame 200 at double speed would be at 13.33 s and is held at 10. In the loop from 2 to 4,
    // frame 75 is 2.5 s in, 0.5 s into the second round: 2.5 forwards, 4 - 0.5 = 3.5 backwards.
    const PositionCase cases[] = {
        {"first frame", 100, 0, 0, false, 0, 0.0},
        {"half way", 100, 0, 0, false, 150, 5.0},
        {"last frame", 100, 0, 0, false, 299, 299 / 30.0},
        {"double speed", 200, 0, 0, false, 60, 4.0},
        {"double speed past the end holds the end", 200, 0, 0, false, 200, 10.0},
        {"backwards starts at the end", -100, 0, 0, false, 0, 10.0},
        {"backwards runs to the start", -100, 0, 0, false, 270, 1.0},
        {"backwards at the last frame", -100, 0, 0, false, 299, 10.0 - 299 / 30.0},
        {"loop [2, 4]: start", 100, 2, 4, true, 0, 2.0},
        {"loop [2, 4]: half way", 100, 2, 4, true, 45, 3.5},
        {"loop [2, 4]: wraps at the end", 100, 2, 4, true, 60, 2.0},
        {"loop [2, 4]: second round", 100, 2, 4, true, 75, 2.5},
        {"loop [2, 4] backwards", -100, 2, 4, true, 15, 3.5},
        {"loop [2, 4] backwards wraps", -100, 2, 4, true, 75, 3.5},
        {"range without loop stops at its end", 100, 2, 4, false, 90, 4.0},
        {"zero-length range with loop", 100, 3, 3, true, 47, 3.0},
        {"zero-length range without loop", 100, 3, 3, false, 47, 3.0},
        {"range end 0 means the media's end", 100, 1, 0, false, 280, 10.0},
        {"range end past the media means its end", 100, 1, 25, false, 240, 9.0},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Speed, range and loop are set anew for each case, so nothing carries over from the case
        // before.
        setSpeed(c.speed);
        setRange(c.rangeStart, c.rangeEnd);
        setLoop(c.loop);
        EXPECT_NEAR(videoAt(c.frame), c.video, 1e-9);
    }
}

TEST_F(PlayPositionTest, RangeEndsOfZeroOrPastTheMediaMeanTheMediasEnd)
{
    setRange(2, 0);
    EXPECT_DOUBLE_EQ(movie->getPlayRange().end, 10.0);
    setRange(2, 12);
    EXPECT_DOUBLE_EQ(movie->getPlayRange().end, 10.0);
    setRange(5, 3);
    EXPECT_DOUBLE_EQ(movie->getPlayRange().end, 5.0) << "an end before the start closes the range";
    // Without a movement the stored values 5 and 3 no longer count and the whole media is played.
    movie->positionItem->setMovement(Effect::MovementBase::noMove());
    EXPECT_DOUBLE_EQ(movie->getPlayRange().start, 0.0);
    EXPECT_DOUBLE_EQ(movie->getPlayRange().end, 10.0);
}

TEST_F(PlayPositionTest, SoundOutsideTheRangeIsSilence)
{
    // Silence is reported as a position at or past mediaLength, so callers need no separate flag
    // for it.
    setRange(2, 4);
    // One second into the object, from a range starting at 2: 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(audioAt(30), 3.0);
    auto s = at(30);
    EXPECT_FLOAT_EQ(movie->getWaveformPosition(s), 3.0f * 128) << "128 waveform points a second";
    // Frame 60 would be at 2 + 2 = 4, exactly the range's end, which already lies outside for
    // sound.
    EXPECT_GE(audioAt(60), movie->mediaLength) << "the range's end is past it";
    EXPECT_GE(audioAt(200), movie->mediaLength);
    setSpeed(-100);
    EXPECT_GE(audioAt(0), movie->mediaLength) << "backwards, the position starts at the range's end";
    // Backwards the time runs down from the end of the range: 4 - 1 = 3.
    EXPECT_DOUBLE_EQ(audioAt(30), 3.0);
}

TEST_F(PlayPositionTest, SpeedPerSectionIsIntegrated)
{
    movie->speedItem->setMovement(Effect::MovementBase::find(u"直線移動"));
    // Two inner points make three sections, and those have four boundary values, so the item is
    // resized before the later ones are set.
    object->sections = {30, 90};
    movie->speedItem->resizeValues(4);
    movie->speedItem->setValue(0, 100);
    movie->speedItem->setValue(1, 200);
    movie->speedItem->setValue(2, 50);
    movie->speedItem->setValue(3, 50);
    // 30 frames at 1x, 60 at 2x, then half speed.
    EXPECT_NEAR(videoAt(15), 0.5, 1e-9);
    // One second at 1x plus one second at 2x gives 3.
    EXPECT_NEAR(videoAt(60), 1.0 + 2.0, 1e-9);
    // The first section gives 1 s, the second 2 s * 2 = 4, and the remaining 60 frames at half
    // speed 1 more: 6.
    EXPECT_NEAR(videoAt(150), 1.0 + 4.0 + 1.0, 1e-9);
    auto s = at(60);
    // Each section runs at the value of its own start: halfway from 200 to 50 the speed is still
    // 2, not a blend.
    EXPECT_DOUBLE_EQ(movie->getSpeedRate(s), 2.0);
}

TEST_F(PlayPositionTest, ANewFileRefitsTheObjectAboveTheSpeedFloor)
{
    struct Case {
        double speed;
        int32_t frames; // 0: left alone
    };
    // The length is 300 frames divided by the size of the speed, whatever its sign: 200 percent
    // gives 150, 10 percent 3000. Ten is the lowest speed that still refits; 9.99 leaves the
    // object alone.
    const Case cases[] = {{100, 300}, {200, 150}, {-100, 300}, {10, 3000}, {9.99, 0}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Back to 100 frames for each case, a length none of the fits gives, so an untouched
        // object is recognisable.
        object->start = 0;
        object->end = 99;
        setSpeed(c.speed);
        const bool changed = movie->fitObjectLength(request(EffectRequest::kSetFile, object), true);
        EXPECT_EQ(changed, c.frames != 0);
        EXPECT_EQ(object->end - object->start + 1, c.frames ? c.frames : 100);
    }
    // Fitting after a new file resets the range to the whole media.
    EXPECT_DOUBLE_EQ(movie->positionItem->value(0), 0.0);
    EXPECT_DOUBLE_EQ(movie->positionItem->value(1), 10.0);
}

// Either a loop or a single inner section point is enough to prevent the refit, so each is tried
// without the other.
TEST_F(PlayPositionTest, ALoopOrSectionsKeepTheObjectsLength)
{
    setLoop(true);
    EXPECT_FALSE(movie->fitObjectLength(request(EffectRequest::kSetFile, object), true));
    setLoop(false);
    object->sections = {50};
    EXPECT_FALSE(movie->fitObjectLength(request(EffectRequest::kSetFile, object), true));
    EXPECT_EQ(object->end, 299);
}

TEST_F(PlayPositionTest, ASplitContinuesTheSourceTime)
{
    // Both directions are needed, because backwards the left part takes the later end of the
    // source and the right part the earlier one.
    for (double speed : {100.0, -100.0}) {
        SCOPED_TRACE(speed);
        setSpeed(speed);
        setRange(0, 10);
        // Forwards frame 100 is at 3.333 s, backwards at 10 - 3.333 = 6.667 s; the right part has
        // to start there.
        const double atSplit = videoAt(100);
        const double beforeSplit = videoAt(99);

        auto left = scene->createObject(1, 0, 99);
        auto right = scene->createObject(2, 100, 299);
        auto leftMovie = std::make_shared<MovieLoad>();
        auto rightMovie = std::make_shared<MovieLoad>();
        for (auto& [part, effect] : {std::pair{left, leftMovie}, std::pair{right, rightMovie}}) {
            // Copies the item values, as a split would leave them in both parts: the full range
            // and the same speed. The media fields are then filled by hand.
            effect->setItemData(*movie);
            effect->mediaLength = 10;
            effect->hasVideo = true;
            effect->infoGeneration = Cache::CacheService::getMediaGeneration();
            part->effects.push_back(effect);
            // The argument is the address of the object the part was made from, which tells the
            // effect where its piece lay.
            EXPECT_TRUE(effect->onRequest(request(EffectRequest::kMadeFromObject, part, intptr_t(object.get()))));
        }
        Render::RenderSection l(scene.get(), 99);
        l.setObject(left);
        Render::RenderSection r(scene.get(), 100);
        r.setObject(right);
        // A millisecond of tolerance is still far below the 33 ms of a frame, so a part that is
        // off by one frame fails.
        EXPECT_NEAR(leftMovie->getVideoPosition(l), beforeSplit, 1e-3);
        EXPECT_NEAR(rightMovie->getVideoPosition(r), atSplit, 1e-3);
        Render::RenderSection rightLast(scene.get(), 299);
        rightLast.setObject(right);
        EXPECT_NEAR(rightMovie->getVideoPosition(rightLast), videoAt(299), 1e-3);
        EXPECT_TRUE(flags.objectChanged);
    }
}

TEST_F(PlayPositionTest, MovingTheStartKeepsTheFramesWhereTheyWere)
{
    const double before = videoAt(120);
    // The object already has its new start when the request arrives; the old one, 0, is passed as
    // the argument.
    object->start = 60; // dragged from 0
    EXPECT_TRUE(movie->onRequest(request(EffectRequest::kStartMoved, object, 0)));
    // The range's start has moved along by 60 / 30 = 2 seconds, so what was cut off is skipped
    // rather than shifted.
    EXPECT_NEAR(videoAt(60), 2.0, 1e-9);
    EXPECT_NEAR(videoAt(120), before, 1e-9);
    EXPECT_EQ(object->end, 299);
}

TEST_F(PlayPositionTest, FrameDisplayOfThePosition)
{
    // Frames are shown counting from 1, so a start at 0 s is frame 1. For an end, marked by true,
    // the time is that after the last frame: 1 s is frame 30.
    EXPECT_DOUBLE_EQ(movie->positionToFrame(0.0, false), 1.0);
    EXPECT_DOUBLE_EQ(movie->positionToFrame(1.0, true), 30.0);
    // The way back depends on the same flag: frame 30 as a start is (30 - 1) / 30 s, as an end 30
    // / 30.
    EXPECT_DOUBLE_EQ(movie->frameToPosition(30.0, false), 29.0 / 30.0);
    EXPECT_DOUBLE_EQ(movie->frameToPosition(30.0, true), 1.0);
    movie->frameRate = 0;
    EXPECT_DOUBLE_EQ(movie->positionToFrame(2.5, false), 2.5) << "no rate: the value stays seconds";
}

} // namespace
