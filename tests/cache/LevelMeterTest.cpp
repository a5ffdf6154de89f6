// The playback level meter: falling peak, hold and RMS per channel, queued by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cache/LevelMeter.h"

namespace {

using Cache::LevelMeter;

std::unique_ptr<Media::AudioBuffer> block(float left, float right, int channels = 2, int samples = 1600)
{
    auto audio = std::make_unique<Media::AudioBuffer>();
    audio->allocate(samples, channels);
    for (int i = 0; i < samples; ++i) {
        audio->getChannel(0)[i] = left;
        audio->getChannel(1)[i] = right;
    }
    return audio;
}

TEST(LevelMeterTest, PeaksCountBothExcursionsAndRmsFollowsTheRing)
{
    LevelMeter meter;
    meter.reset(30, 1); // 12 blocks of RMS, 2 dB a frame of decay
    meter.update(0, *block(-0.5f, 0.0f)); // a block of negative samples has a level too
    auto level = meter.takeUpTo(0);
    EXPECT_NEAR(level.left.peak, 20 * std::log10(0.5), 1e-4);
    EXPECT_NEAR(level.left.rms, 20 * std::log10(0.5 / std::sqrt(12.0)), 1e-3); // 1 of 12 blocks
    EXPECT_EQ(level.right.peak, -60.0f); // silence
    EXPECT_EQ(level.right.rms, -60.0f);

    for (int f = 1; f <= 12; ++f)
        meter.update(f, *block(1.0f, 0.0f));
    level = meter.takeUpTo(12);
    EXPECT_FLOAT_EQ(level.left.peak, 0.0f);
    EXPECT_NEAR(level.left.rms, 0.0f, 1e-4); // the ring is full of 1.0
    EXPECT_EQ(level.frame, 12);
}

TEST(LevelMeterTest, ThePeakFallsTwoDecibelsAFrameAndTheHoldLastsThreeSeconds)
{
    LevelMeter meter;
    meter.reset(30, 1);
    meter.update(0, *block(1.0f, 1.0f));
    for (int f = 1; f <= 91; ++f)
        meter.update(f, *block(0.0f, 0.0f));
    auto level = meter.takeUpTo(5);
    EXPECT_FLOAT_EQ(level.left.peak, -10.0f);
    EXPECT_FLOAT_EQ(level.left.hold, 0.0f);
    level = meter.takeUpTo(90); // 90 frames after the hold was set: still held
    EXPECT_FLOAT_EQ(level.left.hold, 0.0f);
    level = meter.takeUpTo(91); // more than 90: the hold takes the falling value
    EXPECT_FLOAT_EQ(level.left.hold, -60.0f);
    EXPECT_EQ(meter.getQueuedCount(), 0u);
}

TEST(LevelMeterTest, MonoBuffersGiveEqualChannelsAndEntriesWaitForTheirFrame)
{
    LevelMeter meter;
    meter.reset(30, 1);
    meter.update(3, *block(0.25f, 0.0f, 1));
    meter.update(4, *block(0.5f, 0.0f, 1));
    auto level = meter.takeUpTo(3);
    EXPECT_EQ(level.frame, 3);
    EXPECT_FLOAT_EQ(level.left.peak, level.right.peak);
    EXPECT_FLOAT_EQ(level.left.rms, level.right.rms);
    EXPECT_EQ(meter.getQueuedCount(), 1u);

    meter.clear();
    EXPECT_EQ(meter.getQueuedCount(), 0u);
    level = meter.getCurrent();
    for (float v : {level.left.peak, level.left.rms, level.left.hold, level.right.peak, level.right.rms,
             level.right.hold})
        EXPECT_EQ(v, -60.0f);
}

TEST(LevelMeterTest, SlowScenesStillDecay)
{
    // 1 / 1001 frames a second rounds to 0 frames a second: measured as 1, so the peak
    // falls 60 dB a block rather than an infinite amount.
    LevelMeter meter;
    meter.reset(1, 1001);
    meter.update(0, *block(2.0f, 2.0f));
    meter.update(1, *block(0.0f, 0.0f));
    const auto level = meter.takeUpTo(1);
    EXPECT_NEAR(level.left.peak, 20 * std::log10(2.0) - 60, 1e-4);
    EXPECT_TRUE(std::isfinite(level.left.rms));
}

TEST(LevelMeterTest, DisabledMetersMeasureNothing)
{
    LevelMeter meter;
    meter.reset(30, 1);
    meter.setEnabled(false);
    meter.update(0, *block(1.0f, 1.0f));
    EXPECT_EQ(meter.getQueuedCount(), 0u);
}

TEST(LevelMeterTest, SumFloatsAddsEveryValue)
{
    std::vector<float> values(37);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i);
    EXPECT_FLOAT_EQ(LevelMeter::sumFloats(values.data(), values.data() + values.size(), 1.0f), 667.0f);
    EXPECT_FLOAT_EQ(LevelMeter::sumFloats(values.data(), values.data(), 2.0f), 2.0f);
}

} // namespace
