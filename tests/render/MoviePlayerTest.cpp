// The movie player on a clock the test moves by hand: workers that answer when told, a
// voice that plays what the test lets it play, and a tick the test calls every 12 ms of
// that clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "render/MoviePlayer.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/Service.h"

namespace {

class FakeHost : public Render::PlayerHost {
public:
    static constexpr int64_t kFrequency = 1000000; // microseconds

    int64_t now = 0;
    Edit::SceneRef scene;
    std::vector<int32_t> cursorSets;
    std::vector<bool> playingCursors; // each change of the application's cursor: playing or not
    std::deque<std::pair<int32_t, VideoDone>> video;
    std::deque<std::pair<int32_t, AudioDone>> audio;
    std::vector<int32_t> videoAsked;
    std::vector<int32_t> audioAsked;
    int32_t playbackFrame = -1;
    int videoDrops = 0;
    int audioDrops = 0;
    bool voiceExists = true;
    bool voiceStarted = false;
    int voiceStarts = 0;
    int voiceFlushes = 0;
    std::deque<size_t> voiceQueue; // bytes of each block the voice has not finished
    uint32_t voiceRate = 0;
    bool timerArmed = false;
    uint32_t timerPeriod = 0;

    void advance(double seconds) { now += int64_t(seconds * kFrequency); }
    double seconds() const { return double(now) / kFrequency; }

    int64_t counter() override { return now; }
    int64_t frequency() override { return kFrequency; }
    void pause() override { now += 50; }
    void showPlayingCursor(bool playing) override { playingCursors.push_back(playing); }
    Edit::SceneRef currentScene() override { return scene; }
    void setCurrentFrame(int32_t frame) override
    {
        scene->cursorFrame = std::clamp(frame, 0, scene->lastFrame);
        cursorSets.push_back(scene->cursorFrame);
    }
    void requestVideo(int32_t frame, VideoDone done) override
    {
        videoAsked.push_back(frame);
        video.emplace_back(frame, std::move(done));
    }
    size_t queuedVideo() override { return video.size(); }
    void dropVideo() override
    {
        video.clear();
        ++videoDrops;
    }
    void setPlaybackFrame(int32_t frame) override { playbackFrame = frame; }
    std::shared_ptr<Media::FrameImage> makeFrameImage() override { return nullptr; }
    // The queue's room each playback made pictures for, the video requests made before that,
    // and the playbacks that let their pictures go.
    std::vector<int32_t> picturesPrepared;
    size_t askedBeforePictures = 0;
    int picturesReleased = 0;
    void preparePictures(int32_t frames) override
    {
        picturesPrepared.push_back(frames);
        askedBeforePictures = videoAsked.size();
    }
    void releasePictures() override { ++picturesReleased; }
    void requestAudio(int32_t frame, AudioDone done) override
    {
        audioAsked.push_back(frame);
        audio.emplace_back(frame, std::move(done));
    }
    size_t queuedAudio() override { return audio.size(); }
    void dropAudio() override
    {
        audio.clear();
        ++audioDrops;
    }
    void prepareVoice(uint32_t sampleRate, int32_t) override { voiceRate = sampleRate; }
    void setVolume(int32_t) override {}
    bool hasVoice() override { return voiceExists; }
    void startVoice() override
    {
        voiceStarted = true;
        ++voiceStarts;
    }
    void stopVoice() override { voiceStarted = false; }
    void flushVoice() override
    {
        voiceQueue.clear();
        ++voiceFlushes;
    }
    void reclaimVoice() override {}
    size_t voiceBlocks() override { return voiceQueue.size(); }
    uint64_t voiceBytes() override
    {
        uint64_t bytes = 0;
        for (size_t b : voiceQueue)
            bytes += b;
        return bytes;
    }
    void submitVoice(std::unique_ptr<System::AlignedBuffer> block) override { voiceQueue.push_back(block->size()); }
    void armTimer(uint32_t periodMs, std::function<void()>) override
    {
        timerArmed = true;
        timerPeriod = periodMs;
    }
    void disarmTimer() override { timerArmed = false; }

    // The workers finish up to n requests each (all when n is negative).
    void renderVideo(int n = -1)
    {
        for (; n != 0 && !video.empty(); --n) {
            auto [frame, done] = std::move(video.front());
            video.pop_front();
            if (frame >= playbackFrame) // the worker skips what playback has passed
                done(frame, {});
        }
    }
    void renderAudio(int n = -1)
    {
        for (; n != 0 && !audio.empty(); --n) {
            auto [frame, done] = std::move(audio.front());
            audio.pop_front();
            Media::AudioBuffer buffer;
            buffer.allocate(1600, 2);
            buffer.clear();
            done(frame, buffer);
        }
    }
    // The voice plays its oldest block to the end.
    void playBlock()
    {
        if (voiceStarted && !voiceQueue.empty())
            voiceQueue.pop_front();
    }
};

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        events = std::make_unique<System::ServiceHolder<Event::EventService>>();
        (*events)->addListener<Event::kPreviewFrameReady>(this, [this](int kind, int frame) {
            EXPECT_EQ(kind, 2);
            shownFrames.push_back(frame);
            shownAt.push_back(host.seconds());
        });
        (*events)->addListener<Event::kPlaybackChanged>(this, [this](bool on) { playbackChanges.push_back(on); });
        host.scene = std::make_shared<Edit::Scene>(1, 0);
        host.scene->videoRate = 30;
        host.scene->videoScale = 1;
        host.scene->audioRate = 48000;
        host.scene->lastFrame = 59;
    }
    void TearDown() override
    {
        player.reset();
        (*events)->removeListeners(this);
        events.reset();
    }

    Render::MoviePlayer& makePlayer(int32_t bufferTime = 500)
    {
        player = std::make_unique<Render::MoviePlayer>(host);
        player->bufferTime = bufferTime;
        return *player;
    }

    // Ticks every 12 ms until playback stops (or the limit); between ticks the workers
    // finish what they are told and the voice plays one block a frame's time.
    void run(double limit, int videoPerTick = -1, int audioPerTick = -1)
    {
        double voiceDue = 0;
        while (player->isPlaying() && host.seconds() < limit) {
            host.advance(0.012);
            host.renderVideo(videoPerTick);
            host.renderAudio(audioPerTick);
            while (host.seconds() >= voiceDue) {
                host.playBlock();
                voiceDue += 1.0 / 30;
            }
            player->tick();
        }
    }

    std::shared_ptr<System::IniFile> document;
    std::unique_ptr<System::ServiceHolder<Event::EventService>> events;
    FakeHost host;
    std::unique_ptr<Render::MoviePlayer> player;
    std::vector<int32_t> shownFrames;
    std::vector<double> shownAt;
    std::vector<bool> playbackChanges;
};

TEST_F(MoviePlayerTest, WindowsFollowTheBufferTimeAndPlayAsksForTheVideoWindowsPictures)
{
    struct Case {
        int32_t bufferTime;
        int32_t videoWindow;
        int32_t audioWindow;
    };
    for (const Case c : {Case{500, 15, 30}, Case{0, 2, 30}, Case{-100, 2, 30}, Case{2000, 60, 60}}) {
        SCOPED_TRACE(c.bufferTime);
        auto& p = makePlayer(c.bufferTime);
        host.videoAsked.clear();
        host.audioAsked.clear();
        const int released = host.picturesReleased;
        p.play(false);
        EXPECT_EQ(p.getVideoWindow(), c.videoWindow);
        EXPECT_EQ(p.getAudioWindow(), c.audioWindow);
        // The pictures for the whole window are asked for as play is pressed, before any frame.
        ASSERT_FALSE(host.picturesPrepared.empty());
        EXPECT_EQ(host.picturesPrepared.back(), c.videoWindow);
        EXPECT_EQ(host.askedBeforePictures, 0u);
        // Nothing rendered: the read-ahead fills 4 a tick up to the window and stops there.
        for (int i = 0; i < 30; ++i)
            p.tick();
        EXPECT_EQ(host.videoAsked.size(), size_t(std::min(c.videoWindow, 60)));
        EXPECT_EQ(host.audioAsked.size(), size_t(std::min(c.audioWindow, 60)));
        EXPECT_EQ(host.picturesReleased, released) << "kept while playing";
        p.stop(false);
        EXPECT_EQ(host.picturesReleased, released + 1) << "let go at stop";
        host.video.clear();
        host.audio.clear();
    }
}

TEST_F(MoviePlayerTest, PlaysEveryFrameOnTimeAndStopsAfterTheLast)
{
    auto& p = makePlayer();
    p.play(false);
    EXPECT_TRUE(host.timerArmed);
    EXPECT_EQ(host.timerPeriod, 12u);
    EXPECT_EQ(host.voiceRate, 48000u);
    EXPECT_TRUE(host.scene->playing);
    p.play(false); // already playing: nothing changes
    run(10.0);

    ASSERT_FALSE(p.isPlaying());
    std::vector<int32_t> all(60);
    for (int32_t i = 0; i < 60; ++i)
        all[size_t(i)] = i;
    EXPECT_EQ(shownFrames, all);
    // Each frame is shown when the clock reaches its time, at most one frame late; the
    // read-ahead filled at once, so the pre-roll ended early.
    for (size_t i = 1; i < shownAt.size(); ++i) {
        const double offset = (shownAt[i] - shownAt[0]) - double(i) / 30;
        EXPECT_GT(offset, -0.001) << i;
        EXPECT_LT(offset, 1.0 / 30) << i;
    }
    EXPECT_LT(shownAt[0], 0.333);
    EXPECT_NEAR(host.seconds() - shownAt[0], 59.0 / 30 + 0.05, 0.03);
    EXPECT_EQ(playbackChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.cursorSets, std::vector<int32_t>{59});
    EXPECT_EQ(host.scene->playFrame, 59);
    EXPECT_FALSE(host.scene->playing);
    EXPECT_FALSE(host.timerArmed);
    EXPECT_FALSE(host.voiceStarted);
    EXPECT_EQ(host.voiceStarts, 1);
    const auto stats = p.getStatistics();
    EXPECT_EQ(stats.shown, 60);
    EXPECT_EQ(stats.dropped, 0);
    EXPECT_EQ(stats.firstDropped, -1);
    EXPECT_EQ(stats.lastDropped, -1);
    EXPECT_EQ(stats.underruns, 0);
    p.stop(false); // stopped already: no second announcement
    EXPECT_EQ(playbackChanges.size(), 2u);
}

TEST_F(MoviePlayerTest, FromTheLastFrameShowsItAndStopsThere)
{
    host.scene->cursorFrame = 59;
    auto& p = makePlayer();
    p.play(false);
    run(5.0);
    EXPECT_EQ(shownFrames, std::vector<int32_t>{59});
    EXPECT_EQ(host.cursorSets, std::vector<int32_t>{59});
    EXPECT_LT(host.seconds(), 0.5);
}

TEST_F(MoviePlayerTest, ASlowRenderDropsLateFramesWhileThePositionFollowsTheClock)
{
    auto& p = makePlayer();
    p.play(false);
    // Four frames every twelfth tick: 28 frames a second, in bursts, so the clock runs
    // ahead and frames arrive behind it while others wait.
    int tick = 0;
    while (p.isPlaying() && host.seconds() < 20.0) {
        host.advance(0.012);
        if (++tick % 12 == 0)
            host.renderVideo(4);
        host.renderAudio();
        host.playBlock();
        p.tick();
    }
    ASSERT_FALSE(p.isPlaying());
    const auto stats = p.getStatistics();
    EXPECT_GT(stats.dropped, 0);
    EXPECT_EQ(stats.shown, int32_t(shownFrames.size()));
    // Every frame is accounted for: shown, or dropped however it was lost (most were
    // skipped by the worker and never delivered).
    EXPECT_EQ(stats.shown + stats.dropped, 60);
    // The first and the last frame not shown are named.
    std::vector<int32_t> missing;
    for (int32_t f = 0; f < 60; ++f)
        if (std::find(shownFrames.begin(), shownFrames.end(), f) == shownFrames.end())
            missing.push_back(f);
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(stats.firstDropped, missing.front());
    EXPECT_EQ(stats.lastDropped, missing.back());
    EXPECT_TRUE(std::is_sorted(shownFrames.begin(), shownFrames.end()));
    EXPECT_EQ(std::adjacent_find(shownFrames.begin(), shownFrames.end()), shownFrames.end());
    EXPECT_LT(shownFrames.size(), 60u);
    // The clock does not wait for the renders: playback ends at the scene's length.
    EXPECT_LT(host.seconds(), 0.333 + 59.0 / 30 + 0.1);
    EXPECT_EQ(host.cursorSets, std::vector<int32_t>{59});
    // The worker was told to skip what is already behind.
    EXPECT_GT(host.playbackFrame, 0);
}

TEST_F(MoviePlayerTest, WaitingForBuffersShowsNothingUntilTheReadAheadIsRendered)
{
    auto& p = makePlayer();
    p.play(true);
    for (int i = 0; i < 100; ++i) { // 1.2 s with nothing rendered
        host.advance(0.012);
        p.tick();
    }
    EXPECT_TRUE(shownFrames.empty());
    EXPECT_FALSE(host.voiceStarted);
    const double released = host.seconds();
    run(20.0);
    ASSERT_FALSE(shownFrames.empty());
    EXPECT_EQ(shownFrames.front(), 0);
    EXPECT_EQ(shownFrames.size(), 60u);
    // The pre-roll ended with the read-ahead, not after its 600 seconds.
    EXPECT_LT(host.seconds() - released, 59.0 / 30 + 0.2);
}

TEST_F(MoviePlayerTest, AVoiceThatRunsDryRestartsAudioOneSecondAhead)
{
    host.scene->lastFrame = 299;
    auto& p = makePlayer();
    p.play(false);
    run(1.0); // playing normally, the voice fed
    ASSERT_TRUE(host.voiceStarted);
    ASSERT_FALSE(host.voiceQueue.empty());
    // The audio worker stalls and the voice plays out what it has.
    const size_t flushesBefore = size_t(host.voiceFlushes);
    while (host.voiceStarted && host.seconds() < 5.0) {
        host.advance(0.012);
        host.renderVideo();
        host.voiceQueue.clear();
        p.tick();
    }
    ASSERT_FALSE(host.voiceStarted);
    EXPECT_EQ(p.getStatistics().underruns, 1);
    EXPECT_EQ(size_t(host.voiceFlushes), flushesBefore + 1);
    EXPECT_GE(host.audioDrops, 1);
    EXPECT_TRUE(host.audio.empty() || host.audio.front().first > p.clockTime() * 30);
    // Audio asks again from one second past the clock of the underrun.
    const double underrunClock = p.clockTime();
    ASSERT_FALSE(host.audioAsked.empty());
    EXPECT_NEAR(host.audioAsked[host.audioAsked.size() - host.audio.size()], (underrunClock + 1.0) * 30, 1.0);
    EXPECT_EQ(p.levelMeter().getQueuedCount(), 0u);
    // Once rendered, the voice starts again when the clock gets there.
    run(host.seconds() + 1.5);
    EXPECT_TRUE(host.voiceStarted);
    EXPECT_EQ(host.voiceStarts, 2);
}

TEST_F(MoviePlayerTest, StopReturnsToTheStartOrStaysOnTheFrameShownLast)
{
    host.scene->cursorFrame = 10;
    auto& p = makePlayer();
    p.play(false);
    EXPECT_EQ(host.playingCursors, std::vector<bool>{true}) << "the busy-in-background cursor while playing";
    run(0.8);
    ASSERT_TRUE(p.isPlaying());
    const int32_t shownLast = shownFrames.back();
    EXPECT_GT(shownLast, 10);
    p.stop(true);
    EXPECT_EQ(host.playingCursors, (std::vector<bool>{true, false})) << "the arrow again after";
    p.stop(true);
    EXPECT_EQ(host.playingCursors.size(), 2u) << "stopping a stopped player changes nothing";
    EXPECT_EQ(host.scene->cursorFrame, 10);
    EXPECT_EQ(host.videoDrops, 1);
    EXPECT_EQ(host.audioDrops, 1);
    EXPECT_EQ(p.levelMeter().getQueuedCount(), 0u);

    p.play(false);
    run(host.seconds() + 0.5);
    ASSERT_TRUE(p.isPlaying());
    // A finished edit stops playback; the cursor stays on the frame shown last.
    (*events)->list<Event::kObjectsChanged>().fire(nullptr);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(host.scene->cursorFrame, shownFrames.back());
    p.play(false);
    run(host.seconds() + 0.3);
    (*events)->list<Event::kSceneChanged>().fire(1);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(MoviePlayerTest, AFrameThatArrivesTooLateIsDroppedAndResultsAfterStopAreIgnored)
{
    auto& p = makePlayer();
    p.play(false);
    run(0.6);
    ASSERT_TRUE(p.isPlaying());
    // Frame 1 again, long past, while frames are queued: dropped, never shown again.
    const size_t shownBefore = shownFrames.size();
    p.onVideoFrame(1, {});
    host.advance(0.012);
    p.tick();
    EXPECT_EQ(std::count(shownFrames.begin(), shownFrames.end(), 1), 1);
    EXPECT_GE(shownFrames.size(), shownBefore);
    p.stop(false);
    const size_t shown = shownFrames.size();
    p.onVideoFrame(50, {});
    Media::AudioBuffer buffer;
    buffer.allocate(10, 2);
    buffer.clear();
    p.onAudioBlock(50, buffer);
    p.tick();
    EXPECT_EQ(shownFrames.size(), shown);
    EXPECT_EQ(p.levelMeter().getQueuedCount(), 0u);
}

// Stop does not wait for the renders still running: what they deliver afterwards, even
// after playback has started again, reaches neither the queues nor the level meter.
TEST_F(MoviePlayerTest, StopWaitsForNoRenderAndWhatArrivesAfterItIsDropped)
{
    auto& p = makePlayer();
    p.play(false);
    host.advance(0.012);
    p.tick();
    ASSERT_TRUE(p.isPlaying());
    // The workers have started on the last two asked for when stop comes.
    ASSERT_FALSE(host.video.empty());
    ASSERT_FALSE(host.audio.empty());
    auto video = std::move(host.video.back());
    auto audio = std::move(host.audio.back());
    host.video.pop_back();
    host.audio.pop_back();
    ASSERT_GT(video.first, 0);
    p.stop(true);
    EXPECT_EQ(host.cursorSets.back(), 0);
    shownFrames.clear();
    p.play(false);
    video.second(video.first, {});
    Media::AudioBuffer buffer;
    buffer.allocate(1600, 2);
    buffer.clear();
    audio.second(audio.first, buffer);
    EXPECT_EQ(p.levelMeter().getQueuedCount(), 0u);
    run(host.seconds() + 3.0);
    EXPECT_FALSE(p.isPlaying());
    ASSERT_FALSE(shownFrames.empty());
    EXPECT_EQ(shownFrames.front(), 0);
    EXPECT_TRUE(std::is_sorted(shownFrames.begin(), shownFrames.end()));
    EXPECT_EQ(shownFrames.back(), 59);
}

} // namespace
