// The caches' scene renders on the real workers: asked inside a frame they use the frame's
// read access (a writer waiting meanwhile must not lock them out); asked from elsewhere they
// hold their own until the drawing is done; an unknown scene resolves empty.
#include "render/RenderTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "edit/EditLock.h"
#include "media/GpuTestSupport.h"
#include "media/HalfFloat.h"
#include "media/ImageBuffer.h"
#include "render/CacheSceneHooks.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "shader/BlendStateList.h"

namespace {

using namespace RenderTest;
using GpuTest::Pixel;

// Renders a small red scene through the hooks that makeCacheSceneHooks builds on a video and an
// audio worker, and checks what the completions receive. The source scene has id 1 and is what the
// hooks are asked for; the shown scene is the project the workers run on. Both workers share one
// edit lock, the state under test: one test calls a hook from inside a frame while a writer waits,
// the other from the test's own thread. Each test builds the shown scene, then calls makeWorkers.
constexpr int32_t kWidth = 6;
constexpr int32_t kHeight = 4;

// Makes makeBuffer public, so that RedInput, which is no fixture itself, can call it.
struct Buffers : GpuTest::Fixture {
    using GpuTest::Fixture::makeBuffer;
};

struct RedInput : TestEffect {
    RedInput() : TestEffect(u"テスト入力", kInput, kVideo, "red") {}
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection&) override
    {
        out = Buffers::makeBuffer(kWidth, kHeight, [](uint32_t, uint32_t) { return Pixel{1, 0, 0, 1}; });
    }
};

struct Draw : TestEffect {
    Draw() : TestEffect(u"標準描画", kOutput, kVideo, "draw") {}
    void outputVideo(Render::RenderSection&, Media::RenderBuffer& target, Media::ResourceBuffer& image) override
    {
        Resource::ResourceService::Get().shaders().image(2).drawResourceToRenderBuffer(target, image,
            Shader::BlendStateList::shared()[0].createResource(), nullptr);
    }
};

// In its frame's preparation, asks for scene 1 the way a scene source's preload does, while
// an edit is waiting for the lock.
struct AskDuringEdit : TestEffect {
    AskDuringEdit(Cache::SceneHooks& hooks, Edit::EditLock& lock)
        : TestEffect(u"テスト入力", kInput, kVideo, "ask"), hooks(hooks), lock(lock)
    {
    }
    // Works for a single frame only: a second pass would assign over a thread not yet joined,
    // which ends the program, and would set the promise twice, which throws.
    void preInputVideo(Render::RenderSection&) override
    {
        std::atomic<bool> waiting{false};
        writer = std::thread([&] {
            waiting = true;
            lock.lock();
            lock.unlock();
        });
        while (!waiting)
            std::this_thread::yield();
        // The flag goes up just before lock(), so it shows only that the thread runs; the sleep
        // gives the writer time to block there before the hook is called.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hooks.renderSceneFrame(1, 0, [this](std::shared_ptr<Media::ImageBuffer> image) { frame.set_value(image); });
    }
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>&, Render::RenderSection&) override {}
    Cache::SceneHooks& hooks;
    Edit::EditLock& lock;
    std::thread writer;
    std::promise<std::shared_ptr<Media::ImageBuffer>> frame;
};

class CacheSceneHooksTest : public GpuTest::Fixture {
protected:
    static void SetUpTestSuite()
    {
        GpuTest::Fixture::SetUpTestSuite();
        // Draw reaches this service through Get(), so it is acquired before any test runs, and
        // released before the base fixture is torn down.
        Resource::ResourceService::acquire(u"", u"");
    }
    static void TearDownTestSuite()
    {
        Resource::ResourceService::release();
        GpuTest::Fixture::TearDownTestSuite();
    }
    void SetUp() override
    {
        Fixture::SetUp();
        for (SceneBuilder* b : {&shown, &source}) {
            b->scene->width = kWidth;
            b->scene->height = kHeight;
        }
        source.scene->id = 1;
        source.add(0, 0, 99, {std::make_shared<RedInput>(), std::make_shared<Draw>()});
        source.build();
    }
    void makeWorkers()
    {
        auto scene = shown.scene;
        const Render::ProjectSource project{&lock, [scene] { return scene; }};
        Render::RenderVideoWorker::Required required;
        required.temporaryCacheSize = 1 << 20;
        video = std::make_unique<Render::RenderVideoWorker>(project, required);
        audio = std::make_unique<Render::RenderAudioWorker>(project);
        Render::CacheSceneSources sources;
        sources.project = project;
        sources.findScene = [this](int32_t id) { return id == 1 ? source.scene : id == 0 ? shown.scene : nullptr; };
        hooks = Render::makeCacheSceneHooks(sources, *video, *audio);
    }
    // Reads only the first half float of the first pixel, its red. RedInput fills the whole
    // picture with one color, so that pixel stands for the rest.
    static float redAt(const Media::ImageBuffer& image)
    {
        return Media::HalfFloat::toFloat(*reinterpret_cast<const uint16_t*>(image.data()));
    }

    // Members are destroyed in reverse order: the hooks first, then the workers, then the lock and
    // the scenes they were built on.
    SceneBuilder shown;
    SceneBuilder source;
    Edit::EditLock lock;
    std::unique_ptr<Render::RenderVideoWorker> video;
    std::unique_ptr<Render::RenderAudioWorker> audio;
    Cache::SceneHooks hooks;
};

TEST_F(CacheSceneHooksTest, InsideAFrameTheRenderUsesTheFramesAccessWhileAnEditWaits)
{
    // The hooks are still empty here. The effect keeps a reference to the member, so it sees what
    // makeWorkers assigns later.
    auto ask = std::make_shared<AskDuringEdit>(hooks, lock);
    shown.add(0, 0, 99, {ask, std::make_shared<Draw>()});
    shown.build();
    makeWorkers();
    std::promise<void> done;
    video->requestTask(Render::kOneOffTask, 0, [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
        done.set_value();
    });
    auto future = done.get_future();
    // The time limit turns a deadlock between the waiting writer and the nested render into a
    // failure with a message instead of a hang.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the frame never finished";
    // The join returns only once the writer has had the lock, so it also shows that the frame gave
    // up its read access.
    ask->writer.join();
    auto image = ask->frame.get_future().get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), kWidth);
    EXPECT_EQ(image->height(), kHeight);
    EXPECT_NEAR(redAt(*image), 1.0f, 1e-3f);
}

TEST_F(CacheSceneHooksTest, FromElsewhereTheRenderIsDoneWhenTheCallReturnsAndUnknownScenesResolveEmpty)
{
    shown.build();
    makeWorkers();
    ASSERT_TRUE(hooks.findScene(1));
    EXPECT_EQ(hooks.findScene(1)->audioRate, 48000);
    EXPECT_FALSE(hooks.findScene(7));

    std::shared_ptr<Media::ImageBuffer> image;
    bool called = false;
    hooks.renderSceneFrame(1, 0, [&](std::shared_ptr<Media::ImageBuffer> result) {
        called = true;
        image = std::move(result);
    });
    // Checked without any wait: the completion must have run before the call returned, which is
    // also why it may capture locals by reference.
    ASSERT_TRUE(called);
    ASSERT_TRUE(image);
    EXPECT_NEAR(redAt(*image), 1.0f, 1e-3f);

    std::shared_ptr<Media::AudioBuffer> block;
    hooks.renderSceneAudioBlock(1, 0, [&](std::shared_ptr<Media::AudioBuffer> result) { block = std::move(result); });
    ASSERT_TRUE(block);
    // One second at the scene's rate of 48000. The source scene has only video effects, so the
    // length does not depend on there being sound.
    EXPECT_EQ(block->getSamples(), 48000);

    // The access was released: an edit gets the lock at once.
    lock.lock();
    lock.unlock();

    // No such scene: the completion is let go uncalled, which the caches read as empty.
    auto sentinel = std::make_shared<int>(0);
    bool unknownCalled = false;
    hooks.renderSceneFrame(7, 0, [&, sentinel](std::shared_ptr<Media::ImageBuffer>) { unknownCalled = true; });
    EXPECT_FALSE(unknownCalled);
    // The completion holds a copy of the pointer, so the count is 2 while it lives; 1 shows that
    // it was destroyed and not kept for later.
    EXPECT_EQ(sentinel.use_count(), 1);
}

} // namespace
