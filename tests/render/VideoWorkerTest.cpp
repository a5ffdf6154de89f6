// The video render worker on the software GPU: frames drawn by test effects, the clipping
// composite and its preview overlay, the previous-object slot and the request kinds.
#include "render/RenderTestSupport.h"

#include <chrono>
#include <future>
#include <set>

#include "edit/EditLock.h"
#include "media/GpuTestSupport.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "render/RenderVideoWorker.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "shader/BlendStateList.h"

namespace {

using namespace RenderTest;
using GpuTest::Pixel;
using Render::RenderVideoWorker;

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;

// The fixture's buffer maker, for the test effects.
struct Buffers : GpuTest::Fixture {
    using GpuTest::Fixture::makeBuffer;
};

// A picture of the frame's size: colour on the left half, right on the right half.
struct FillInput : TestEffect {
    FillInput(std::string tag, Pixel left, Pixel right)
        : TestEffect(u"テスト入力", kInput, kVideo, std::move(tag)), left(left), right(right)
    {
    }
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& s) override
    {
        note("in", s);
        out = Buffers::makeBuffer(kWidth, kHeight, [&](uint32_t x, uint32_t) { return x < kWidth / 2 ? left : right; });
    }
    Pixel left, right;
};

// Draws the picture over the target at its own pixels.
struct OverOutput : TestEffect {
    OverOutput() : TestEffect(u"標準描画", kOutput, kVideo, "over") {}
    void outputVideo(Render::RenderSection& s, Media::RenderBuffer& target, Media::ResourceBuffer& image) override
    {
        note("out", s);
        Resource::ResourceService::Get().shaders().image(2).drawResourceToRenderBuffer(target, image,
            Shader::BlendStateList::shared()[0].createResource(), nullptr);
    }
};

// Notes whether the previous object's picture is there when it is asked for its own.
struct PreviousProbe : TestEffect {
    PreviousProbe(std::string tag, RenderVideoWorker*& worker)
        : TestEffect(u"テスト入力", kInput, kVideo, std::move(tag)), worker(worker)
    {
    }
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>&, Render::RenderSection& s) override
    {
        CallLog::get().add(tag + (worker->getPreviousImage() ? " sees previous" : " sees none") + " F"
            + std::to_string(s.frame));
    }
    RenderVideoWorker*& worker;
};

class VideoWorkerTest : public GpuTest::Fixture {
protected:
    static void SetUpTestSuite()
    {
        GpuTest::Fixture::SetUpTestSuite();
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
        CallLog::get().take();
        builder.scene->width = int32_t(kWidth);
        builder.scene->height = int32_t(kHeight);
    }

    std::unique_ptr<RenderVideoWorker> makeWorker()
    {
        auto scene = builder.scene;
        RenderVideoWorker::Required required;
        required.temporaryCacheSize = 1 << 20;
        const float a = float(0x60) / 255.0f;
        required.clippingMaskColour = {a, float(0x30) / 255.0f * a, float(0x30) / 255.0f * a, a};
        return std::make_unique<RenderVideoWorker>(Render::ProjectSource{&lock, [scene] { return scene; }}, required);
    }

    // Renders a frame and reads it back.
    std::vector<Pixel> render(RenderVideoWorker& worker, Render::RenderTaskType type, int32_t frame)
    {
        std::promise<std::vector<Pixel>> result;
        worker.requestTask(type, frame, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
            auto copy = target.copyToResourceBuffer(true);
            result.set_value(readPixels(*copy));
        });
        return result.get_future().get();
    }

    static Pixel at(const std::vector<Pixel>& pixels, uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; }

    SceneBuilder builder;
    Edit::EditLock lock;
};

const Pixel kRed{1, 0, 0, 1};
const Pixel kBlue{0, 0, 1, 1};
const Pixel kWhite{1, 1, 1, 1};
const Pixel kClear{0, 0, 0, 0};

TEST_F(VideoWorkerTest, ClippingShapeCutsTheFollowingObjectsAway)
{
    builder.add(0, 0, 99, {std::make_shared<FillInput>("bg", kRed, kRed), std::make_shared<OverOutput>()});
    builder.add(1, 0, 99, {std::make_shared<FillInput>("shape", kWhite, kClear), std::make_shared<OverOutput>()})
        ->clipping = true;
    builder.add(2, 0, 99, {std::make_shared<FillInput>("img", kBlue, kBlue), std::make_shared<OverOutput>()});
    builder.build();
    auto worker = makeWorker();

    // Inside the shape the frame is as it was before the run; elsewhere the image covers it.
    auto frame = render(*worker, Render::kOneOffTask, 0);
    EXPECT_TRUE(near(at(frame, 1, 1), kRed));
    EXPECT_TRUE(near(at(frame, 6, 2), kBlue));

    // A preview tints the shape in the mask colour: C + frame x (1 - a).
    const float a = float(0x60) / 255.0f;
    const float g = float(0x30) / 255.0f * a;
    frame = render(*worker, Render::kPreviewTask, 0);
    EXPECT_TRUE(near(at(frame, 1, 1), Pixel{1, g, g, 1}, 4.0f / 1024));
    EXPECT_TRUE(near(at(frame, 6, 2), kBlue));

    worker->visibleClippingObject = 0;
    frame = render(*worker, Render::kPreviewTask, 0);
    EXPECT_TRUE(near(at(frame, 1, 1), kRed));
}

TEST_F(VideoWorkerTest, EmptySceneGivesATransparentFrameOfTheSceneSize)
{
    builder.build();
    auto worker = makeWorker();
    std::promise<std::pair<uint32_t, uint32_t>> size;
    worker->requestTask(Render::kOneOffTask, 5, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        size.set_value({target.getWidth(), target.getHeight()});
    });
    EXPECT_EQ(size.get_future().get(), std::make_pair(kWidth, kHeight));
    auto frame = render(*worker, Render::kOneOffTask, 5);
    EXPECT_TRUE(near(at(frame, 3, 3), kClear));
}

TEST_F(VideoWorkerTest, PreviousObjectSlotSpansObjectsButNotControlsOrFrames)
{
    RenderVideoWorker* workerPointer = nullptr;
    builder.add(0, 0, 99, {std::make_shared<FillInput>("a", kRed, kRed), std::make_shared<OverOutput>()});
    builder.add(1, 0, 99, {std::make_shared<PreviousProbe>("p1", workerPointer), std::make_shared<OverOutput>()});
    builder.add(2, 0, 99, {std::make_shared<PreviousProbe>("p2", workerPointer), std::make_shared<OverOutput>()});
    builder.add(3, 0, 99, {control(u"部分フィルタ", "part", 0)});
    builder.add(4, 0, 99, {std::make_shared<PreviousProbe>("p3", workerPointer), std::make_shared<OverOutput>()});
    builder.build();
    auto worker = makeWorker();
    workerPointer = worker.get();
    render(*worker, Render::kOneOffTask, 0);
    render(*worker, Render::kOneOffTask, 1);
    std::vector<std::string> seen;
    for (const auto& line : CallLog::get().take())
        if (line.find("sees") != std::string::npos)
            seen.push_back(line);
    // A probe that makes no picture leaves the slot as it was.
    EXPECT_EQ(seen, (std::vector<std::string>{"p1 sees previous F0", "p2 sees previous F0", "p3 sees none F0",
                        "p1 sees previous F1", "p2 sees previous F1", "p3 sees none F1"}));
}

TEST_F(VideoWorkerTest, LatePlaybackFramesAndReplacedPreviewsAreSkipped)
{
    builder.build();
    auto worker = makeWorker();
    std::promise<void> hold;
    std::shared_future<void> release = hold.get_future().share();
    std::mutex mutex;
    std::vector<std::string> done;
    auto record = [&](std::string name) {
        return [&, name](int32_t frame, Media::RenderBuffer&, Anchor::AnchorList&) {
            std::lock_guard guard(mutex);
            done.push_back(name + std::to_string(frame));
        };
    };
    // The first request keeps the frame thread busy while the others queue up.
    worker->requestTask(Render::kOneOffTask, 0, [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { release.wait(); });
    worker->playbackFrame = 12;
    worker->requestTask(Render::kPlaybackTask, 10, record("play"));
    worker->requestTask(Render::kPreviewTask, 1, record("preview"));
    worker->requestTask(Render::kOneOffTask, 7, record("once"));
    worker->requestTask(Render::kPlaybackTask, 12, record("play"));
    worker->requestTask(Render::kPreviewTask, 2, record("preview"));
    hold.set_value();
    worker->frameWorker().waitAll();
    EXPECT_EQ(done, (std::vector<std::string>{"once7", "play12", "preview2"}));
}

// A frame handed over keeps its own picture while the frame thread renders the next ones; its
// callback waits here until a later frame has been rendered, which it could not if the frame
// thread waited for it.
TEST_F(VideoWorkerTest, AHandedOverFrameKeepsItsPictureWhileTheNextFramesRender)
{
    builder.add(0, 0, 0, {std::make_shared<FillInput>("first", kRed, kRed), std::make_shared<OverOutput>()});
    builder.add(0, 1, 9, {std::make_shared<FillInput>("later", kBlue, kWhite), std::make_shared<OverOutput>()});
    builder.build();
    auto worker = makeWorker();
    std::promise<void> laterRendered;
    std::shared_future<void> later = laterRendered.get_future().share();
    std::promise<std::vector<Pixel>> first;
    worker->requestTask(
        Render::kOneOffTask, 0,
        [&](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
            EXPECT_EQ(frame, 0);
            EXPECT_EQ(later.wait_for(std::chrono::seconds(60)), std::future_status::ready);
            auto copy = target.copyToResourceBuffer(true);
            first.set_value(readPixels(*copy));
        },
        RenderVideoWorker::Delivery::kHandedOver);
    worker->requestTask(Render::kOneOffTask, 1,
        [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { laterRendered.set_value(); });
    const auto pixels = first.get_future().get();
    EXPECT_TRUE(near(at(pixels, 1, 1), kRed));
    EXPECT_TRUE(near(at(pixels, 6, 2), kRed));
    auto frame = render(*worker, Render::kOneOffTask, 2);
    EXPECT_TRUE(near(at(frame, 6, 2), kWhite));
}

// A playback frame that draws what the one before it drew (objects of kinds that stand
// still, items that stay put) is handed the earlier picture with its drawing number, undrawn,
// until the kept picture is let go; a frame that draws anything else is drawn.
TEST_F(VideoWorkerTest, PlaybackFramesThatDrawTheSameShareOnePicture)
{
    auto still = std::make_shared<FillInput>("still", kRed, kBlue);
    still->name = u"図形";
    builder.add(0, 0, 9, {still, std::make_shared<OverOutput>()});
    builder.add(1, 4, 9, {std::make_shared<FillInput>("moving", kWhite, kWhite), std::make_shared<OverOutput>()});
    builder.build();
    auto worker = makeWorker();
    struct Delivered {
        uint64_t drawing;
        Pixel left;
    };
    const auto play = [&](int32_t frame, Render::RenderTaskType type = Render::kPlaybackTask) {
        std::promise<Delivered> result;
        worker->requestTask(
            type, frame,
            [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                auto copy = target.copyToResourceBuffer(true);
                result.set_value({RenderVideoWorker::deliveredDrawing(), at(readPixels(*copy), 1, 1)});
            },
            RenderVideoWorker::Delivery::kHandedOver);
        return result.get_future().get();
    };
    const Delivered first = play(0), second = play(1), third = play(2);
    EXPECT_NE(first.drawing, 0u);
    EXPECT_EQ(second.drawing, first.drawing);
    EXPECT_EQ(third.drawing, first.drawing);
    for (const Delivered& d : {first, second, third})
        EXPECT_TRUE(near(d.left, kRed));
    EXPECT_EQ(CallLog::get().take(), (std::vector<std::string>{"pre still L0 F0", "in still L0 F0", "out over L0 F0"}));

    // An export's frames between them (handed-over one-off frames) keep a picture of their
    // own: the first is drawn, the next shares it; the playback frame after them still shares
    // the playback's picture, until the pictures are let go.
    const Delivered once = play(3, Render::kOneOffTask), again = play(2, Render::kOneOffTask);
    EXPECT_NE(once.drawing, 0u);
    EXPECT_NE(once.drawing, first.drawing);
    EXPECT_EQ(again.drawing, once.drawing);
    EXPECT_TRUE(near(again.left, kRed));
    EXPECT_EQ(play(3).drawing, first.drawing);
    worker->forgetStillPicture();
    const Delivered after = play(3);
    EXPECT_NE(after.drawing, first.drawing);
    EXPECT_TRUE(near(after.left, kRed));
    // The object of another kind: each of its frames is drawn, each with a number of its own.
    const Delivered moving = play(4), next = play(5);
    EXPECT_TRUE(near(moving.left, kWhite));
    EXPECT_NE(moving.drawing, after.drawing);
    EXPECT_NE(next.drawing, moving.drawing);
    // Frame 3 twice with one object (the export's first frame, and playback after the
    // pictures were let go), frames 4 and 5 with two: a preparation, a picture and a drawing each.
    EXPECT_EQ(CallLog::get().take().size(), (1u + 1u + 2u + 2u) * 3u);
}

// Shows the scene as it was a frame before, on the layers above it, as a scene change does;
// or, with self set, the scene itself through the image cache's path, as a scene input does.
struct BeforeFrame : TestEffect {
    BeforeFrame(RenderVideoWorker*& worker, bool self)
        : TestEffect(u"テスト入力", kInput, kVideo, self ? "self" : "before"), worker(worker), self(self)
    {
    }
    void preInputVideo(Render::RenderSection& s) override
    {
        note("pre", s);
        if (self) {
            worker->renderSceneFrame(*s.scene, s.frame, [this](std::shared_ptr<Media::ImageBuffer> image) {
                selfImage = std::move(image);
            });
            return;
        }
        s.preInputBuffer = worker->createRenderingBuffer(*s.scene, s.object->start - 1, 0, s.layer - 1);
    }
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& s) override
    {
        note("in", s);
        if (self) {
            sawSelf = selfImage != nullptr;
            return;
        }
        auto* before = dynamic_cast<RenderVideoWorker::RenderingBuffer*>(s.preInputBuffer.get());
        if (before)
            out = before->copyToResourceBuffer(true);
    }
    RenderVideoWorker*& worker;
    bool self;
    std::shared_ptr<Media::ImageBuffer> selfImage;
    bool sawSelf = false;
};

TEST_F(VideoWorkerTest, NestedRendersShowEarlierFramesAndRefuseSelfReference)
{
    RenderVideoWorker* workerPointer = nullptr;
    // Red until frame 9, blue from frame 10 on; the before-frame object starts at 10.
    builder.add(0, 0, 9, {std::make_shared<FillInput>("red", kRed, kRed), std::make_shared<OverOutput>()});
    builder.add(0, 10, 99, {std::make_shared<FillInput>("blue", kBlue, kBlue), std::make_shared<OverOutput>()});
    auto before = std::make_shared<BeforeFrame>(workerPointer, false);
    builder.add(1, 10, 99, {before, std::make_shared<OverOutput>()});
    auto self = std::make_shared<BeforeFrame>(workerPointer, true);
    builder.add(2, 10, 99, {self, std::make_shared<OverOutput>()});
    builder.build();
    auto worker = makeWorker();
    workerPointer = worker.get();

    // The before-frame (layer 0 at frame 9, red) is drawn over the blue of frame 12.
    auto frame = render(*worker, Render::kOneOffTask, 12);
    EXPECT_TRUE(near(at(frame, 2, 2), kRed));
    // The scene shown inside itself is refused: its inner walk delivers no picture (an empty
    // one would later stand in for the scene's real frame in the cache), and the frame ends.
    EXPECT_FALSE(self->sawSelf);
    EXPECT_FALSE(self->selfImage);
}

TEST_F(VideoWorkerTest, SceneFrameCompletesAfterItsQueuedWorkWhenTheWalkFails)
{
    struct Fatal : TestEffect {
        Fatal() : TestEffect(u"テスト入力", kInput, kVideo, "fatal") {}
        void preInputVideo(Render::RenderSection&) override { throw 3; }
    };
    builder.add(0, 0, 99, {std::make_shared<FillInput>("red", kRed, kRed), std::make_shared<OverOutput>()});
    builder.add(1, 0, 99, {std::make_shared<Fatal>(), std::make_shared<OverOutput>()});
    Edit::Scene& scene = builder.build();
    auto worker = makeWorker();
    std::promise<bool> result;
    EXPECT_THROW(worker->renderSceneFrame(scene, 0, [&](std::shared_ptr<Media::ImageBuffer> image) {
        CallLog::get().add("completed");
        result.set_value(image != nullptr);
    }), int);
    EXPECT_FALSE(result.get_future().get());
    // The red object queued before the failure was drawn before the completion ran.
    auto log = CallLog::get().take();
    EXPECT_EQ(log.back(), "completed");
    EXPECT_NE(std::find(log.begin(), log.end(), "out over L0 F0"), log.end());
}

TEST_F(VideoWorkerTest, ResourceCacheEvictsLeastRecentlyUsedByPixels)
{
    Render::ResourceCache cache(250);
    auto square = [](uint32_t side) { return std::make_shared<Media::ResourceBuffer>(side, side); };
    cache.add("a", square(10));
    cache.add("b", square(10));
    EXPECT_TRUE(cache.find("a")); // a is now the most recent
    cache.add("c", square(10));
    EXPECT_EQ(cache.total(), 300 - 100);
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("a"));
    // The same name replaces its entry and its size.
    cache.add("a", square(5));
    EXPECT_EQ(cache.total(), 125);
    EXPECT_EQ(cache.find("a")->getWidth(), 5u);
    // An entry larger than the limit does not stay.
    cache.add("huge", square(16));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.total(), 0);
}

} // namespace
