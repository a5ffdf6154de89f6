// Reads of source audio at other rates, speeds and offsets, served from cached seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "CacheTestSupport.h"
#include "cache/AudioCache.h"

namespace {

// Reads audio through the cache from fake sources that hold a ramp: sample n has the value n on
// the first channel and, in stereo, -n on the second, so a wrong position shows up as a wrong
// number. Each test registers a source by name, reads through the fixture's helper and compares
// samples; the mapping and naming tests call the static functions directly. The cache is built on
// the fixture's hooks object, which the scene test fills in afterwards, so the cache has to see
// later changes to that object.
class AudioCacheTest : public CacheTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        cache = std::make_unique<Cache::AudioCache>(hooks);
    }
    void TearDown() override
    {
        // The cache goes before the base fixture is torn down, the reverse of SetUp, because its
        // store has a worker that must not outlast what the base provides.
        cache.reset();
        Fixture::TearDown();
    }
    std::unique_ptr<Media::AudioBuffer> read(const std::u16string& file, int64_t start, int32_t targetRate,
        int32_t count, double speed = 1.0, double offset = 0.0)
    {
        // The start counts samples at the target rate, not the source's. Speed comes before offset
        // in the helper but after it in getAudio; both are doubles, so a swap would compile.
        return cache->getAudio(file, 0, {start, targetRate}, count, offset, speed);
    }
    // Declared before the cache so that it is destroyed after it.
    Cache::SceneHooks hooks;
    std::unique_ptr<Cache::AudioCache> cache;
};

TEST_F(AudioCacheTest, EqualRatesCopyExactlyAcrossSecondsAndReverseAtMinusOne)
{
    // Rate, then length in samples: five seconds at 1000 Hz.
    readers->files[u"a.wav"] = {1000, 5000};
    auto out = read(u"a.wav", 990, 1000, 20); // crosses from second 0 into second 1
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getChannels(), 2);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(out->getChannel(0)[j], float(990 + j));
        EXPECT_EQ(out->getChannel(1)[j], -float(990 + j));
    }
    // Minus one plays the same 20 samples from the last to the first: 990 + 20 - 1 = 1009 comes
    // out first.
    auto backward = read(u"a.wav", 990, 1000, 20, -1.0);
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(backward->getChannel(0)[j], float(1009 - j));
    // Speed 0 gives silence, not sample 990 held.
    auto still = read(u"a.wav", 990, 1000, 20, 0.0);
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(still->getChannel(0)[j], 0.0f);
}

TEST_F(AudioCacheTest, LowerSourceRatesInterpolateAndHigherOnesAverage)
{
    readers->files[u"low.wav"] = {44100, 44100 * 2};
    readers->files[u"high.wav"] = {96000, 96000 * 2};
    // The ramp interpolates onto itself: output j sits at source position j x 44100 / 48000.
    auto up = read(u"low.wav", 0, 48000, 48000 + 100);
    // Output 48050 sits at source 44145.94, inside second 1, so the last index also covers
    // interpolation in the following block. Floats of that size are about 0.004 apart, hence the
    // tolerance of 0.01.
    for (int j : {0, 1, 7, 1000, 47999, 48050}) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(up->getChannel(0)[j], double(j) * 44100.0 / 48000.0, 1e-2);
    }
    // Pairs of source samples, half each: (2j + 2j + 1) / 2.
    auto down = read(u"high.wav", 0, 48000, 48000 + 10);
    // Output 48009 averages source samples 96018 and 96019, both in second 1, to 96018.5, which a
    // float holds exactly.
    for (int j : {0, 1, 100, 47999, 48009})
        EXPECT_FLOAT_EQ(down->getChannel(0)[j], float(2 * j) + 0.5f) << j;
}

TEST_F(AudioCacheTest, PastTheEndIsSilenceAndReversedReadsKeepItAtTheEnd)
{
    readers->files[u"short.wav"] = {1000, 1500};
    auto out = read(u"short.wav", 1490, 1000, 20);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(out->getChannel(0)[j], float(1490 + j));
    for (int j = 10; j < 20; ++j)
        EXPECT_EQ(out->getChannel(0)[j], 0.0f);
    // The range 1490 to 1509 has only ten real samples. Reversed, they come first, 1499 down to
    // 1490, and the silence follows; a strict mirror would have put the silence in front.
    auto backward = read(u"short.wav", 1490, 1000, 20, -1.0);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(backward->getChannel(0)[j], float(1499 - j));
    for (int j = 10; j < 20; ++j)
        EXPECT_EQ(backward->getChannel(0)[j], 0.0f);
    // Averaging keeps the last whole pair before the end.
    readers->files[u"short96.wav"] = {2000, 1500};
    // Start 745 at half the source's rate is source sample 1490. Output 4 averages 1498 and 1499;
    // output 5 would need 1500, which is past the end.
    auto halved = read(u"short96.wav", 745, 1000, 10);
    EXPECT_FLOAT_EQ(halved->getChannel(0)[4], 1498.5f);
    EXPECT_EQ(halved->getChannel(0)[5], 0.0f);
    // Wholly past the end: all silence; a source without audio: none.
    auto beyond = read(u"short.wav", 5000, 1000, 8);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->getChannel(1)[3], 0.0f);
    // Null means there is no audio at all, while a position past the end gives a buffer of zeros;
    // callers can tell the two apart.
    EXPECT_EQ(read(u"missing.wav", 0, 1000, 8), nullptr);
}

TEST_F(AudioCacheTest, MonoSourcesFeedBothChannels)
{
    // The third value is the channel count. The second output channel must carry +n here, not the
    // -n of a stereo source.
    readers->files[u"mono.wav"] = {1000, 3000, 1};
    auto out = read(u"mono.wav", 10, 1000, 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(out->getChannel(0)[j], float(10 + j));
        EXPECT_EQ(out->getChannel(1)[j], float(10 + j));
    }
}

TEST_F(AudioCacheTest, PositionsMapOntoSourceSeconds)
{
    struct Case {
        int64_t start;
        int32_t target, source;
        double offset, speed;
        int32_t block, sample;
        // Both count in parts of one source sample divided by the target rate. At 44100 to 48000,
        // output 1 lies 44100/48000 of the way from sample 0 to sample 1.
        int64_t fraction, step;
    };
    // Worked through: 100 samples at 1000 Hz plus 1.5 s is 1600, so second 1, sample 600. With -5
    // s the total is -4900 and is held at 0. Speed -0.5 gives sample 50 and a step of 500: the
    // step keeps only the size of the speed.
    const Case cases[] = {
        {0, 48000, 44100, 0, 1.0, 0, 0, 0, 44100},
        {48000, 48000, 44100, 0, 1.0, 1, 0, 0, 44100},
        {1, 48000, 44100, 0, 1.0, 0, 0, 44100, 44100},
        {100, 1000, 1000, 1.5, 1.0, 1, 600, 0, 1000},    // offset in seconds of source
        {100, 1000, 1000, -5.0, 1.0, 0, 0, 0, 1000},      // a negative total starts at 0
        {100, 1000, 1000, 0, 2.0, 0, 200, 0, 2000},
        {100, 1000, 1000, 0, -0.5, 0, 50, 0, 500},
    };
    for (const Case& c : cases) {
        const auto m = Cache::AudioCache::mapPosition(c.start, c.target, c.source, c.offset, c.speed);
        EXPECT_EQ(m.block, c.block) << c.start << " " << c.offset << " " << c.speed;
        EXPECT_EQ(m.sampleInBlock, c.sample);
        EXPECT_EQ(m.fraction, c.fraction);
        EXPECT_EQ(m.step, c.step);
        EXPECT_EQ(m.reverse, c.speed < 0);
    }
}

TEST_F(AudioCacheTest, PreloadFetchesEverySecondTheReadWillNeed)
{
    readers->files[u"a.wav"] = {1000, 10000};
    cache->preloadAudio(u"a.wav", 0, {1500, 1000}, 2000, 0.0, 1.0); // seconds 1 to 3
    // The seconds are fetched on the store's worker, so the counts are settled only after this
    // wait.
    cache->getStore().getWorker().waitAll();
    EXPECT_EQ(cache->getStore().getCount(), 3u);
    // One read per second of source: samples 1500 to 3499 touch seconds 1, 2 and 3.
    EXPECT_EQ(CacheTest::FakeFile::audioReads.load(), 3);
}

TEST_F(AudioCacheTest, TrackAndSceneNames)
{
    using Plugin::InputService;
    // Track 0 keeps the plain name. Others get a colon and the character '0' + index: 10 gives
    // another colon, 50 gives 'b', and 50 is the last index accepted.
    EXPECT_EQ(InputService::MakeMultiTrackFileName(u"f.avi", 0), u"f.avi");
    EXPECT_EQ(InputService::MakeMultiTrackFileName(u"f.avi", 1), u":1f.avi");
    EXPECT_EQ(InputService::MakeMultiTrackFileName(u"f.avi", 10), u"::f.avi");
    EXPECT_EQ(InputService::MakeMultiTrackFileName(u"f.avi", 50), u":bf.avi");
    try {
        InputService::MakeMultiTrackFileName(u"f.avi", 51);
        ADD_FAILURE() << "track 51 was named";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("invalid track index"), std::string::npos) << text;
        EXPECT_EQ(text.find("invalid track index."), std::string::npos) << text; // naming differs from opening
    }
    EXPECT_THROW(InputService::MakeMultiTrackFileName(u"f.avi", -1), std::runtime_error);
    EXPECT_EQ(Cache::makeSceneName(12), u"*12");
    EXPECT_EQ(Cache::getSceneIdFromName(u"*12"), 12);
    EXPECT_EQ(Cache::getSceneIdFromName(u"*0"), 0);
    // A name that is no scene name, or has no number after the star, gives 0, the same answer as
    // "*0".
    EXPECT_EQ(Cache::getSceneIdFromName(u"*ab"), 0);
    EXPECT_EQ(Cache::getSceneIdFromName(u"12"), 0);
}

TEST_F(AudioCacheTest, SceneSecondsComeFromTheAudioRenderAndAFailedRenderReadsSilence)
{
    hooks.findScene = [](int32_t id) -> std::optional<Cache::SceneRates> {
        if (id != 2)
            return std::nullopt;
        // 30/1 frames a second and 1000 audio samples a second, so one rendered block is 1000
        // samples.
        return Cache::SceneRates{30, 1, 1000};
    };
    bool fail = false;
    // The ramp runs on from block to block, so the read of 995 to 1004 shows that blocks 0 and 1
    // are joined in order.
    hooks.renderSceneAudioBlock = [&](int32_t, int32_t block, Cache::SceneHooks::AudioCompletion done) {
        if (fail)
            return; // the render was dropped: its completion goes uncalled
        auto audio = std::make_shared<Media::AudioBuffer>();
        audio->allocate(1000, 2);
        for (int i = 0; i < 1000; ++i)
            audio->getChannel(0)[i] = audio->getChannel(1)[i] = float(block * 1000 + i);
        done(audio);
    };
    const std::u16string scene = Cache::makeSceneName(2);
    cache->preloadAudio(scene, 0, {995, 1000}, 10, 0, 1.0);
    auto out = read(scene, 995, 1000, 10);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getChannel(0)[0], 995.0f);
    EXPECT_EQ(out->getChannel(0)[9], 1004.0f);
    EXPECT_EQ(read(Cache::makeSceneName(3), 0, 1000, 10), nullptr); // no such scene

    fail = true;
    cache->preloadAudio(scene, 0, {5000, 1000}, 10, 0, 1.0);
    auto silent = read(scene, 5000, 1000, 10);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->getChannel(0)[0], 0.0f);
    // The uncalled completion must still clear its pending entry, or a later read would wait for a
    // render that never ends.
    EXPECT_EQ(cache->getStore().getPendingCount(), 0u);
}

} // namespace
