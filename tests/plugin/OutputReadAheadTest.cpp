// The export's read-ahead: which frames it asks the renderers for, what it keeps, and
// that a writer waiting for a frame is always answered.
#include <gtest/gtest.h>

#include <thread>

#include "OutputTestSupport.h"
#include "plugin/OutputReadAhead.h"

using namespace OutputTest;
using Plugin::OutputReadAhead;

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<int32_t> videoFrames;
    std::set<int32_t> failing;
    // Deliveries kept for later instead of answered at once.
    bool hold = false;
    std::vector<std::pair<int32_t, OutputReadAhead::VideoDeliver>> held;

    OutputReadAhead::Renderers renderers()
    {
        OutputReadAhead::Renderers r;
        r.video = [this](int32_t frame, int32_t format, bool, OutputReadAhead::VideoDeliver deliver) {
            std::lock_guard lock(mutex);
            videoFrames.push_back(frame);
            if (hold) {
                held.emplace_back(frame, std::move(deliver));
                return;
            }
            deliver(failing.count(frame) ? nullptr : FakeSource::makeImage(frame, format, 4, 2));
        };
        r.audio = [](int32_t frame, uint32_t tag, OutputReadAhead::AudioDeliver deliver) {
            FakeSource source;
            deliver(source.audio(frame, 100, tag));
        };
        return r;
    }
};

} // namespace

TEST(OutputReadAhead, DepthDecidesHowFarAheadAndHowManyAreKept)
{
    Recorder recorder;
    OutputReadAhead readAhead(recorder.renderers());
    auto first = readAhead.video(10, 20, 88, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->row(0)[0], pixelByte(10, 0, 0, 0));
    EXPECT_EQ(recorder.videoFrames, std::vector<int32_t>{10}); // depth 1: nothing ahead
    readAhead.setVideoDepth(4);
    readAhead.video(11, 20, 88, false);
    EXPECT_EQ(recorder.videoFrames, (std::vector<int32_t>{10, 11, 12, 13}));
    readAhead.video(12, 20, 88, false); // 12 and 13 were rendered ahead
    EXPECT_EQ(recorder.videoFrames, (std::vector<int32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(readAhead.videoCount(), 4u);
    readAhead.video(19, 20, 88, false); // never past the last frame
    EXPECT_EQ(recorder.videoFrames.back(), 20);
    // Depth 0 keeps one frame; a huge depth is held at 64.
    readAhead.setVideoDepth(0);
    EXPECT_EQ(readAhead.videoCount(), 1u);
    readAhead.reset();
    EXPECT_EQ(readAhead.videoCount(), 0u);
    readAhead.setVideoDepth(uint32_t(-1));
    recorder.videoFrames.clear();
    readAhead.video(0, 200, 88, false);
    EXPECT_EQ(recorder.videoFrames.size(), 33u); // 0 .. 32
    EXPECT_TRUE(readAhead.audio(3, 20, 1));
}

// Frames that render at once, faster than the writer takes them: every frame the writer
// asks for is there, none pushed out of the cache by the frames rendered ahead of it.
TEST(OutputReadAhead, FramesRenderedFasterThanTakenAreAllThere)
{
    Recorder recorder;
    OutputReadAhead readAhead(recorder.renderers());
    for (uint32_t depth : {2u, 4u, 9u}) {
        readAhead.reset();
        readAhead.setVideoDepth(depth);
        readAhead.setAudioDepth(depth);
        for (int32_t f = 0; f < 40; ++f) {
            auto image = readAhead.video(f, 39, 88, false);
            ASSERT_TRUE(image) << "depth " << depth << ", frame " << f;
            EXPECT_EQ(image->row(0)[0], pixelByte(f, 0, 0, 0));
            ASSERT_TRUE(readAhead.audio(f, 39, 1)) << "depth " << depth << ", frame " << f;
        }
    }
}

TEST(OutputReadAhead, AFailedFrameIsNoneAndIsAskedAgain)
{
    Recorder recorder;
    recorder.failing = {5};
    OutputReadAhead readAhead(recorder.renderers());
    EXPECT_FALSE(readAhead.video(5, 9, 88, false));
    recorder.failing.clear();
    EXPECT_TRUE(readAhead.video(5, 9, 88, false));
    EXPECT_EQ(recorder.videoFrames, (std::vector<int32_t>{5, 5}));
}

TEST(OutputReadAhead, AWaitingWriterGetsALateFrameOrNoneWhenItsRenderIsDropped)
{
    Recorder recorder;
    recorder.hold = true;
    OutputReadAhead readAhead(recorder.renderers());
    std::shared_ptr<Media::ImageBuffer> late;
    std::thread writer([&] { late = readAhead.video(2, 9, 88, false); });
    for (;;) {
        std::lock_guard lock(recorder.mutex);
        if (!recorder.held.empty())
            break;
    }
    {
        std::lock_guard lock(recorder.mutex);
        recorder.held.front().second(FakeSource::makeImage(2, 88, 4, 2));
        recorder.held.clear();
    }
    writer.join();
    ASSERT_TRUE(late);
    std::shared_ptr<Media::ImageBuffer> dropped = late;
    std::thread second([&] { dropped = readAhead.video(3, 9, 88, false); });
    for (;;) {
        std::lock_guard lock(recorder.mutex);
        if (!recorder.held.empty()) {
            recorder.held.clear(); // the render worker went away without answering
            break;
        }
    }
    second.join();
    EXPECT_FALSE(dropped);
}
