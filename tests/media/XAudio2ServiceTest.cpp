#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../system/LogCapture.h"
#include "media/XAudio2Service.h"

namespace {

using Media::XAudio2Service;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 48000;

std::unique_ptr<System::AlignedBuffer> makeBlock(size_t frames, float value)
{
    auto block = std::make_unique<System::AlignedBuffer>();
    block->allocMemory(frames * 8);
    for (size_t i = 0; i < frames * 2; ++i)
        block->as<float>()[i] = value;
    return block;
}

size_t countLines(const LogCapture& log, const std::string& text)
{
    return size_t(std::count_if(log.lines.begin(), log.lines.end(), [&](const auto& line) { return line.text == text; }));
}

// Generous: a loaded machine may keep the voice's thread from running for a long while.
template <class Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(60000))
{
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class XAudio2ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { XAudio2Service::setDeviceDisabled(true); }
    void TearDown() override { XAudio2Service::setDeviceDisabled(false); }
};

TEST_F(XAudio2ServiceTest, WithoutDeviceEachStartTriesTheDeviceAgain)
{
    LogCapture log;
    XAudio2Service service;
    EXPECT_FALSE(service.hasPlayer());
    service.play(); // no voice: nothing
    service.createPlayer(48000);
    ASSERT_TRUE(service.hasPlayer());
    EXPECT_TRUE(service.isSilent());
    // A silent start is not kept for good: the next start asks for the device again (it may
    // have appeared, or take the new rate), and warns again when it still fails.
    service.createPlayer(44100);
    EXPECT_EQ(service.getSampleRate(), 44100u);
    EXPECT_TRUE(service.isSilent());
    EXPECT_EQ(countLines(log, "audio player initialize failed."), 2u);
    for (const auto& line : log.lines)
        if (line.text == "audio player initialize failed.") {
            EXPECT_EQ(line.type, &System::Log::WARN);
            EXPECT_EQ(line.source, "Media::XAudio2Service::createPlayer");
        }

    service.stop(); // not playing: no line
    service.play();
    service.play();
    EXPECT_TRUE(service.isPlaying());
    service.stop();
    service.stop();
    EXPECT_EQ(countLines(log, "start audio player"), 1u);
    EXPECT_EQ(countLines(log, "stop audio player"), 1u);

    // After a release the next start tries the device again.
    service.releasePlayer();
    EXPECT_FALSE(service.hasPlayer());
    service.createPlayer(48000);
    EXPECT_EQ(countLines(log, "audio player initialize failed."), 3u);
}

TEST_F(XAudio2ServiceTest, NullVoiceKeepsRealTime)
{
    XAudio2Service service;
    service.createPlayer(kRate);
    service.submitBuffer(makeBlock(kRate, 0.1f)); // one second
    EXPECT_EQ(service.getQueuedBytes(), kRate * 8);
    // Nothing is taken before play.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(service.getFramesPlayed(), 0u);

    const auto start = Clock::now();
    service.play();
    // Moving with the clock, and never ahead of it.
    ASSERT_TRUE(waitFor([&] { return service.getFramesPlayed() >= uint64_t(0.05 * kRate); }));
    const uint64_t played = service.getFramesPlayed();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LE(played, uint64_t(elapsed * kRate) + 1);

    // Stopped, it holds its place.
    service.stop();
    const uint64_t atStop = service.getFramesPlayed();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(service.getFramesPlayed(), atStop);
    EXPECT_EQ(service.getVoiceQueued(), 1u);
}

TEST_F(XAudio2ServiceTest, ReclaimFreesPlayedBlocksOldestFirstAndCallsBack)
{
    XAudio2Service service;
    std::atomic<int> ended{0};
    service.setBufferEndCallback([&] { ++ended; });
    service.createPlayer(kRate);
    service.setVolume(150); // clamps to full volume
    service.submitBuffer(makeBlock(8, 0.5f));
    service.submitBuffer(makeBlock(16, 1.0f));
    service.submitBuffer(makeBlock(kRate * 10, 0.25f));
    EXPECT_EQ(service.getQueuedBlocks(), 3u);
    service.play();
    ASSERT_TRUE(waitFor([&] { return service.getVoiceQueued() == 1; }));
    service.reclaim();
    EXPECT_EQ(service.getQueuedBlocks(), 1u);
    EXPECT_EQ(service.getQueuedBytes(), kRate * 10 * 8);
    EXPECT_EQ(ended.load(), 2);
    float left = 0, right = 0;
    service.takeLevels(left, right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 1.0f);

    // Silent volume, then a stop and a clear drop everything without callbacks.
    service.setVolume(-5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    service.takeLevels(left, right);
    service.takeLevels(left, right);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    service.takeLevels(left, right);
    EXPECT_EQ(left, 0.0f);
    service.stop();
    service.clearBuffer();
    EXPECT_EQ(service.getQueuedBlocks(), 0u);
    EXPECT_EQ(service.getQueuedBytes(), 0u);
    EXPECT_EQ(service.getVoiceQueued(), 0u);
    EXPECT_EQ(ended.load(), 2);
}

} // namespace
