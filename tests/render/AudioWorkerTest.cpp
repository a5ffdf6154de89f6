// The audio render worker on its threads: frame requests, one-second scene blocks and the
// rendering buffers that effects ask for inside a render.
#include "render/RenderTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "edit/EditLock.h"
#include "render/ReadAccess.h"
#include "render/RenderAudioWorker.h"

namespace {

using namespace RenderTest;
using Render::RenderAudioWorker;

// An audio input whose samples are their own position in the scene's sound.
struct CountingInput : TestEffect {
    CountingInput() : TestEffect(u"テスト入力", kInput, kAudio, "count") {}
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& s) override
    {
        const auto range = Render::RenderSection::getFrameSampleRange(s);
        out = std::make_unique<Media::AudioBuffer>();
        out->allocate(range.count, 2);
        for (int32_t i = 0; i < range.count; ++i)
            out->getChannel(0)[i] = out->getChannel(1)[i] = float(range.start + i);
    }
};

class AudioWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { CallLog::get().take(); }

    Render::ProjectSource source()
    {
        auto scene = builder.scene;
        return {&lock, [scene] { return scene; }};
    }

    SceneBuilder builder;
    Edit::EditLock lock;
};

TEST_F(AudioWorkerTest, FrameRequestMixesTheFrameUnderTheReadLock)
{
    auto echo = filter("half", 2);
    builder.add(0, 0, 99, {input("snd", 2), output("out", 2), echo});
    builder.add(1, 0, 99, {input("snd2", 2), output("out2", 2)});
    builder.build().getLayerEntry(1).layer->volume = 100;
    RenderAudioWorker worker(source());
    std::promise<std::pair<int32_t, std::vector<float>>> result;
    worker.requestTask(Render::kOneOffTask, 31, [&](int32_t frame, Media::AudioBuffer& buffer) {
        result.set_value({frame, {buffer.getChannel(0)[0], buffer.getChannel(1)[0], float(buffer.getSamples())}});
    });
    auto [frame, values] = result.get_future().get();
    EXPECT_EQ(frame, 31);
    EXPECT_EQ(values, (std::vector<float>{1.5f, 2.0f, 1600.0f}));
}

TEST_F(AudioWorkerTest, SceneBlocksFollowTheSampleTable)
{
    builder.scene->videoRate = 30000;
    builder.scene->videoScale = 1001;
    builder.add(0, 0, 59, {std::make_shared<CountingInput>(), output("out", 2)});
    Edit::Scene& scene = builder.build();
    EXPECT_EQ(RenderAudioWorker::firstFrameOfBlock(scene, 1), 29);
    RenderAudioWorker worker(source());

    std::promise<std::shared_ptr<Media::AudioBuffer>> result;
    {
        Render::ReadAccess access(source()); // the requester's render holds the project
        worker.createSceneAudioBlock(scene, 1, [&](std::shared_ptr<Media::AudioBuffer> block) {
            result.set_value(std::move(block));
        });
    }
    auto block = result.get_future().get();
    ASSERT_EQ(block->getSamples(), 48000);
    // Second 1 starts at sample 48000 inside frame 29; the scene ends after frame 59, whose
    // last sample is s(60) - 1 = 96095; the rest of the block stays silent.
    const int64_t sceneEnd = Render::RenderSection::sampleAt(48000, 60, 30000, 1001);
    ASSERT_EQ(sceneEnd, 96096);
    for (int32_t i = 0; i < block->getSamples(); ++i) {
        const float expected = 48000 + i < sceneEnd ? float(48000 + i) : 0.0f;
        ASSERT_EQ(block->getChannel(0)[i], expected) << i;
        ASSERT_EQ(block->getChannel(1)[i], expected) << i;
    }
}

TEST_F(AudioWorkerTest, RenderingBufferOfAnEffectNeverLocksAgain)
{
    builder.add(0, 0, 99, {input("snd", 2), output("out", 2)});
    Edit::Scene& scene = builder.build();
    RenderAudioWorker worker(source());

    // The render that asks holds the read access, and an edit is waiting for the lock.
    auto access = std::make_unique<Render::ReadAccess>(source());
    std::thread writer([&] {
        lock.lock();
        lock.unlock();
    });
    // A frame request queued meanwhile waits behind the edit; the effect's render must not.
    std::promise<int32_t> queuedFrame;
    worker.requestTask(Render::kPlaybackTask, 3, [&](int32_t frame, Media::AudioBuffer&) { queuedFrame.set_value(frame); });
    auto buffer = std::static_pointer_cast<RenderAudioWorker::RenderingBuffer>(worker.createRenderingBuffer(scene, 3));
    buffer->wait();
    EXPECT_EQ(buffer->getSamples(), 1600);
    EXPECT_FLOAT_EQ(buffer->getChannel(0)[0], 1.0f);
    access.reset();
    writer.join();
    EXPECT_EQ(queuedFrame.get_future().get(), 3);
}

TEST_F(AudioWorkerTest, AnotherWorkersRenderingBufferNeverWalksBesideTheWorkersOwnWalk)
{
    // An input that notes how many walks are inside its preparation at once, and stays there
    // a while, so that two walks at the same time meet in it.
    struct Watched : CountingInput {
        void preInputAudio(Render::RenderSection&) override
        {
            most = std::max(most.load(), ++inside);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --inside;
        }
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
    };
    auto watched = std::make_shared<Watched>();
    builder.add(0, 0, 99, {watched, output("out", 2)});
    Edit::Scene& scene = builder.build();
    RenderAudioWorker worker(source());
    for (int round = 0; round < 5; ++round) {
        std::promise<void> framed;
        worker.requestTask(Render::kOneOffTask, round, [&](int32_t, Media::AudioBuffer&) { framed.set_value(); });
        // A video render (a waveform display) asks for the same scene's sound meanwhile.
        Render::ReadAccess access(source());
        auto buffer = std::static_pointer_cast<RenderAudioWorker::RenderingBuffer>(
            worker.createRenderingBuffer(scene, round));
        buffer->wait();
        framed.get_future().wait();
    }
    EXPECT_EQ(watched->most.load(), 1);
}

TEST_F(AudioWorkerTest, RenderingBufferIsSetOnEveryOutcome)
{
    struct Fatal : TestEffect {
        Fatal() : TestEffect(u"テスト入力", kInput, kAudio, "fatal") {}
        void preInputAudio(Render::RenderSection&) override { throw 7; }
    };
    builder.add(0, 0, 99, {input("snd", 2), output("out", 2)});
    auto broken = input("broken", 2);
    broken->throwIn = "inA";
    builder.add(1, 0, 99, {broken, output("out2", 2)});
    auto fatal = builder.add(2, 0, 99, {std::make_shared<Fatal>(), output("out3", 2)});
    Edit::Scene& scene = builder.build();
    RenderAudioWorker worker(source());

    // A walk that fails reaches the effect that asked; what it queued still runs.
    EXPECT_THROW(worker.createRenderingBuffer(scene, 0), int);
    worker.objectWorker().waitAll();

    // An effect failing in its drawing task loses only its own object.
    fatal->effects.front()->disabled = true;
    auto buffer = std::static_pointer_cast<RenderAudioWorker::RenderingBuffer>(worker.createRenderingBuffer(scene, 0));
    buffer->wait();
    EXPECT_EQ(buffer->getSamples(), 1600);
    EXPECT_FLOAT_EQ(buffer->getChannel(0)[0], 1.0f);

    // A stopped worker drops the work: the buffer is set at once and holds no samples.
    worker.objectWorker().stop();
    buffer = std::static_pointer_cast<RenderAudioWorker::RenderingBuffer>(worker.createRenderingBuffer(scene, 0));
    EXPECT_TRUE(buffer->isSet());
    EXPECT_EQ(buffer->getSamples(), 0);
}

} // namespace
