// The cache service as start-up builds it: image files and movie frames in the image
// cache, their GPU copies in the VRAM cache, scene frames from renders, models,
// waveforms, and the discard of everything.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "CacheTestSupport.h"
#include "cache/CacheService.h"
#include "media/GpuTestSupport.h"
#include "media/TextureSource.h"
#include "platform/image/ImageFile.h"
#include "system/SyncEvent.h"
#include "system/Text.h"

namespace {

namespace fs = std::filesystem;

// Runs the whole cache service on a GPU device, with PNG and model files written to a temporary
// folder and fake readers standing for movies and sounds. A test requests something through one of
// the service's caches, then checks the result and the store's counts, bytes or pending entries,
// or the fake files' read counters. The readers are put in place before the service is acquired
// and removed after it is released, so the service's workers have them for as long as they run.
// The scene tests supply their own hooks for finding and rendering scenes.
class CacheServiceTest : public GpuTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The process id keeps test programs running side by side out of each other's folders.
        folder = fs::temp_directory_path() / ("tarvok2_cache_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        readers = std::make_unique<CacheTest::FakeReaders>();
        Cache::CacheService::acquire();
    }
    void TearDown() override
    {
        // Released first: the caches may still be reading through the fake readers or from the
        // folder.
        Cache::CacheService::release();
        readers.reset();
        fs::remove_all(folder);
        Fixture::TearDown();
    }
    // A w x h PNG whose pixels are all (r, 0, 0, 255).
    std::u16string writeImage(const char* name, int w, int h, uint8_t r = 200)
    {
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
        // Only red and alpha are written; green and blue stay at the zero the vector starts with.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 3] = 255;
        }
        const fs::path path = folder / name;
        Platform::ImageFile::write(path.string(), rgba.data(), w, h, w * 4, Platform::PixelLayout::Rgba,
            Platform::ImageContainer::Png);
        return System::Utf8ToWide(path.string());
    }
    // Usable only between SetUp and TearDown, since the pointer is dereferenced without a check.
    static Cache::CacheService& caches() { return *Cache::CacheService::get(); }

    fs::path folder;
    std::unique_ptr<CacheTest::FakeReaders> readers;
};

TEST_F(CacheServiceTest, ImageFilesDecodeOnceAndUnreadableOnesAreNotKept)
{
    auto& images = caches().getImageCache();
    const auto file = writeImage("a.png", 3, 2);
    const auto image = images.getImage(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->data()[0], 200);
    // The same pointer, not just equal pixels: the second request is answered by the kept image.
    EXPECT_EQ(images.getImage(file), image);

    const auto broken = (folder / "broken.png").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // cache opens the file.
    std::ofstream(broken) << "not a picture";
    EXPECT_EQ(images.getImage(System::Utf8ToWide(broken)), nullptr);
    // Only a.png is counted. The failed decode leaves neither an entry nor a pending mark that a
    // later request would wait on.
    EXPECT_EQ(images.getStore().getCount(), 1u);
    EXPECT_EQ(images.getStore().getPendingCount(), 0u);
}

TEST_F(CacheServiceTest, MovieFramesComeAtTheFilesFrameForTheTime)
{
    // The last two values are the frame rate, 30/1, so time 1.0 is frame 30. The fake reader puts
    // the frame number in the first byte of the picture.
    readers->files[u"m.avi"] = {0, 0, 2, 100, 30, 1};
    auto& images = caches().getImageCache();
    images.preloadVideoFrame(u"m.avi", 0, 1.0);
    const auto frame = images.getVideoFrame(u"m.avi", 0, 1.0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->data()[0], 30);
    // One read for the preload and the request together: the request takes the preloaded frame,
    // finished or still on its way.
    EXPECT_EQ(CacheTest::FakeFile::videoReads.load(), 1);
    EXPECT_EQ(images.getVideoFrame(u"m.avi", 2, 1.0), nullptr); // no second track
}

TEST_F(CacheServiceTest, SceneFramesWaitForTheirRenderAndNeverForAMissingOne)
{
    std::vector<std::thread> renders;
    bool drop = false;
    Cache::SceneHooks hooks;
    hooks.findScene = [](int32_t id) -> std::optional<Cache::SceneRates> {
        return id == 5 ? std::optional<Cache::SceneRates>(Cache::SceneRates{30, 1, 48000}) : std::nullopt;
    };
    hooks.renderSceneFrame = [&](int32_t, int32_t frame, Cache::SceneHooks::FrameCompletion done) {
        if (drop)
            return; // dropped: the completion is destroyed uncalled
        // The completion is copied into the thread because it is called after the hook has
        // returned.
        renders.emplace_back([frame, done] {
            auto image = Media::ImageBuffer::makeShared(28, 1, 1);
            image->data()[0] = uint8_t(frame);
            done(image);
        });
    };
    caches().setSceneHooks(hooks);
    auto& images = caches().getImageCache();
    const std::u16string scene = Cache::makeSceneName(5);

    images.preloadVideoFrame(scene, 0, 2.0);
    // Time 2.0 at 30 frames a second is frame 60. The threads are not joined yet, so the request
    // itself has to wait for the render.
    const auto frame = images.getVideoFrame(scene, 0, 2.0);
    // Joined before the assertion below, which may leave the test early; destroying a joinable
    // thread would end the program.
    for (auto& t : renders)
        t.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->data()[0], 60);

    // Never preloaded, a scene that does not exist, a render that was dropped: all empty
    // at once, and nothing left pending.
    EXPECT_EQ(images.getVideoFrame(scene, 0, 3.0), nullptr);
    EXPECT_EQ(images.getVideoFrame(Cache::makeSceneName(6), 0, 0.0), nullptr);
    // From here the hook returns without keeping the completion. Its destruction is the only sign
    // that no picture will come, and it has to release the waiting request.
    drop = true;
    images.preloadVideoFrame(scene, 0, 4.0);
    EXPECT_EQ(images.getVideoFrame(scene, 0, 4.0), nullptr);
    EXPECT_EQ(images.getStore().getPendingCount(), 0u);

    caches().prepareSceneSwitch(); // scene-sourced frames go with the scene
    EXPECT_EQ(images.getStore().getCount(), 0u);
}

TEST_F(CacheServiceTest, TheVramCacheKeepsUploadsAndModelsFindTheirTexturesThroughIt)
{
    auto& vram = caches().getVramCache();
    const auto file = writeImage("t.png", 4, 2);
    const auto first = vram.getImage(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vram.getImage(file), first);
    EXPECT_EQ(Media::TextureSource::find(file), first);
    // Each hand-out counts, hits included: two getImage calls and one find, each of 4 x 2 pixels
    // at 8 bytes, make 192. The store itself holds the picture once, 64 bytes.
    EXPECT_EQ(vram.getFrameBytes(), 3u * 4 * 2 * 8);
    EXPECT_EQ(vram.getStore().getUsedBytes(), 4u * 2 * 8);

    const auto copy = vram.getImageCopy(file);
    ASSERT_NE(copy, nullptr);
    // A copy has a texture of its own, so drawing into it leaves the cached one as it was.
    EXPECT_NE(copy.get(), first.get());
    EXPECT_TRUE(near(readPixels(*copy)[0], readPixels(*first)[0]));
    EXPECT_TRUE(near(readPixels(*first)[0], {200 / 255.0f, 0, 0, 1}, 0.01f));

    // Turned off: a fresh upload every time, nothing kept.
    vram.getStore().clear();
    // A limit of 0 turns keeping off; the store was emptied first so that the count below shows
    // only what these requests leave.
    vram.setMaxSize(0);
    const auto a = vram.getImage(file);
    const auto b = vram.getImage(file);
    ASSERT_NE(a, nullptr);
    // Both pictures are still held here, so two different uploads cannot share an address.
    EXPECT_NE(a, b);
    EXPECT_EQ(vram.getStore().getCount(), 0u);
    EXPECT_EQ(vram.getImage(u"/no/such/file.png"), nullptr);
}

TEST_F(CacheServiceTest, CopiesBypassTheVramCacheAfterAFrameThatOverfilledIt)
{
    auto& vram = caches().getVramCache();
    vram.setMaxSize(1);
    const auto big = writeImage("big.png", 512, 256); // exactly 1 MiB on the GPU
    ASSERT_NE(vram.getImage(big), nullptr);
    // Closes the running frame: its total becomes the last frame's bytes and decides how copies
    // are made during the next one.
    vram.beginFrame();
    // 512 x 256 pixels at 8 bytes are 1048576 bytes, exactly the limit of 1 MB; reaching it is
    // enough for copies to bypass the cache.
    EXPECT_EQ(vram.getLastFrameBytes(), uint64_t(1) << 20);
    // With the store empty, a copy made through the cache would leave an entry behind, so a count
    // of 0 proves the bypass.
    vram.getStore().clear();
    ASSERT_NE(vram.getImageCopy(big), nullptr);
    EXPECT_EQ(vram.getStore().getCount(), 0u); // uploaded from the image cache

    vram.beginFrame();
    // The first call closes the frame that handed out the copy; this one closes an empty frame, so
    // the last total is 0 and copies go through the cache again.
    vram.beginFrame(); // a frame that handed out nothing
    ASSERT_NE(vram.getImageCopy(big), nullptr);
    EXPECT_EQ(vram.getStore().getCount(), 1u);
}

TEST_F(CacheServiceTest, AVramHitIsNotHeldUpWhileTheImageCachesQueueIsFull)
{
    auto& vram = caches().getVramCache();
    const auto file = writeImage("hit.png", 2, 2);
    // Never requested before, so its preload has to go through the image cache, while the first
    // file is already on the GPU.
    const auto other = writeImage("other.png", 2, 2);
    const auto cached = vram.getImage(file);
    ASSERT_NE(cached, nullptr);

    // The image worker blocks on its first frame and its queue fills behind it.
    readers->files[u"slow.avi"] = {0, 0, 2, 100, 1, 1};
    Sync::Event gate;
    CacheTest::FakeFile::beforeVideoRead = [&] { gate.wait(); };
    auto& images = caches().getImageCache();
    // One more than the bound: the worker takes the first frame and stops at the gate, and the
    // remaining kQueueBound fill the queue.
    for (int f = 0; f <= Cache::ImageCache::kQueueBound; ++f)
        images.preloadVideoFrame(u"slow.avi", 0, f);
    // This preload waits for a slot in the image cache's queue ...
    std::thread preloader([&] { vram.preloadImage(other); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // lets it reach the wait
    // ... and holds nothing of the VRAM cache meanwhile: a hit is answered at once.
    auto hit = std::async(std::launch::async, [&] { return vram.getImage(file); });
    // Waits with a limit instead of calling get, so that a blocked hit fails the test and does not
    // hang it.
    const bool answered = hit.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The gate opens and the preloader is joined before the assertion, so that a failure does not
    // leave a blocked or joinable thread behind.
    gate.set();
    preloader.join();
    // The hook is shared by all fake files and refers to the local gate, so it must not outlive
    // this test.
    CacheTest::FakeFile::beforeVideoRead = nullptr;
    ASSERT_TRUE(answered) << "a VRAM hit waited for the image cache";
    EXPECT_EQ(hit.get(), cached);
}

TEST_F(CacheServiceTest, ModelsAreSizedByTheirVertices)
{
    const auto path = (folder / "tri.obj").string();
    std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 -1\nf 1//1 2//1 3//1\n";
    auto& models = caches().getModelCache();
    const auto model = models.getModel({System::Utf8ToWide(path), 0});
    ASSERT_NE(model, nullptr);
    // One triangle has three vertices of 32 bytes, 96 in all.
    EXPECT_EQ(models.getStore().getUsedBytes(), 3u * 32);
    // The star is part of the key, so the two loads of one file are separate entries.
    EXPECT_NE(models.getModel({u"*" + System::Utf8ToWide(path), 0}), model); // the mirrored load
    EXPECT_EQ(models.getModel({u"/no/such.obj", 0}), nullptr);
}

TEST_F(CacheServiceTest, WaveformsBuildInTheBackgroundUnlessPlaybackOrExportRuns)
{
    readers->files[u"w.wav"] = {1000, 2500};
    auto& waveforms = caches().getWaveformCache();
    // The first request only starts the build and returns null; the caller asks again later.
    EXPECT_EQ(waveforms.getWaveform(u"w.wav", 0), nullptr);
    // Asked again while it builds (or just after, on a quick worker): no second build, which
    // the three reads below show.
    waveforms.getWaveform(u"w.wav", 0);
    waveforms.getStore().getWorker().waitAll();
    const auto built = waveforms.getWaveform(u"w.wav", 0);
    ASSERT_NE(built, nullptr);
    // 2500 samples at 1000 Hz reach into three seconds, and each gives 128 pairs, the half-filled
    // last one too. At two bytes a pair that is 768 bytes.
    EXPECT_EQ(built->getPairs(), 3u * 128);
    EXPECT_EQ(waveforms.getStore().getUsedBytes(), 3u * 256);
    EXPECT_EQ(CacheTest::FakeFile::audioReads.load(), 3);

    readers->files[u"busy.wav"] = {1000, 2500};
    Cache::SceneHooks hooks;
    // Stands for playback or export in progress. The hooks are replaced after the service was
    // built, and the waveform cache must follow the new ones.
    hooks.isMediaBusy = [] { return true; };
    caches().setSceneHooks(hooks);
    EXPECT_EQ(waveforms.getWaveform(u"busy.wav", 0), nullptr);
    waveforms.getStore().getWorker().waitAll();
    // Still null after the worker has gone idle: the earlier request queued no build, and w.wav
    // remains the only entry.
    EXPECT_EQ(waveforms.getWaveform(u"busy.wav", 0), nullptr);
    EXPECT_EQ(waveforms.getStore().getCount(), 1u);
}

TEST_F(CacheServiceTest, DiscardEmptiesEveryCacheClosesFilesAndAdvancesTheGeneration)
{
    readers->files[u"m.avi"] = {1000, 3000, 2, 10};
    const auto file = writeImage("d.png", 2, 2);
    ASSERT_NE(caches().getVramCache().getImage(file), nullptr);
    ASSERT_NE(caches().getImageCache().getVideoFrame(u"m.avi", 0, 0.0), nullptr);
    ASSERT_NE(caches().getAudioCache().getAudio(u"m.avi", 0, {0, 1000}, 10, 0, 1.0), nullptr);
    // Taken after every cache has been filled, so that only an open caused by the discard can
    // raise the count.
    const int opensBefore = readers->opens.load();
    const int32_t generation = Cache::CacheService::getMediaGeneration();

    caches().discardCaches();
    EXPECT_EQ(Cache::CacheService::getMediaGeneration(), generation + 1);
    EXPECT_EQ(caches().getImageCache().getStore().getCount(), 0u);
    EXPECT_EQ(caches().getAudioCache().getStore().getCount(), 0u);
    EXPECT_EQ(caches().getVramCache().getStore().getCount(), 0u);
    // The frame is no longer cached, so this request has to read the movie, and therefore open it,
    // again.
    ASSERT_NE(caches().getImageCache().getVideoFrame(u"m.avi", 0, 0.0), nullptr);
    EXPECT_GT(readers->opens.load(), opensBefore); // the open file was closed
}

TEST_F(CacheServiceTest, PicturesReadAheadAreThePlainReadsPicturesWithinAQuarterOfTheCache)
{
    // Pictures that differ in every pixel and from each other, 64 KB each.
    std::vector<std::u16string> files;
    for (int k = 0; k < 12; ++k) {
        std::vector<uint8_t> rgba(128 * 128 * 4);
        // A row is 512 bytes, and 512 x 7 is a multiple of 256, so without i >> 9, the row number,
        // all rows would be alike and a mixed-up row would go unnoticed.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i * 7 + k * 31 + (i >> 9));
        const fs::path path = folder / ("seq" + std::to_string(k) + ".png");
        Platform::ImageFile::write(path.string(), rgba.data(), 128, 128, 128 * 4, Platform::PixelLayout::Rgba,
            Platform::ImageContainer::Png);
        files.push_back(System::Utf8ToWide(path.string()));
    }
    auto& images = caches().getImageCache();
    images.readAhead(files);
    EXPECT_TRUE(images.getStore().contains({files[0], 0})); // on its way before it is asked for
    for (const auto& file : files) {
        const auto ahead = images.getImage(file);
        ASSERT_NE(ahead, nullptr);
        const Platform::DecodedImage plain = Platform::ImageFile::read(System::WideToUtf8(file));
        ASSERT_EQ(ahead->width(), plain.width);
        ASSERT_EQ(ahead->height(), plain.height);
        // Compared row by row because the plain read is tightly packed, while the cached image
        // gives its own address for each row.
        for (int y = 0; y < plain.height; ++y)
            ASSERT_EQ(std::memcmp(ahead->row(y), plain.rgba.data() + size_t(y) * plain.width * 4, plain.width * 4), 0)
                << System::WideToUtf8(file) << " row " << y;
    }

    // With pictures of 64 KB a 1 MB cache reads 4 ahead: a quarter of it.
    caches().discardCaches();
    images.setMaxSize(1);
    ASSERT_NE(images.getImage(files[0]), nullptr);
    images.readAhead(std::vector<std::u16string>(files.begin() + 1, files.end()));
    EXPECT_TRUE(images.getStore().contains({files[1], 0}));
    // A quarter of 1 MB is 256 KB, or four pictures of 128 x 128 x 4 = 65536 bytes: files 1 to 4.
    // Files 5 to 11 must not even be pending.
    for (size_t k = 5; k < files.size(); ++k)
        EXPECT_FALSE(images.getStore().contains({files[k], 0})) << k;
    // The reads run in the background, so the pending count is settled only after this wait.
    images.waitReadAhead();
    EXPECT_EQ(images.getStore().getPendingCount(), 0u);
}

TEST_F(CacheServiceTest, AfterStopEveryRequestAnswersEmptyAtOnce)
{
    readers->files[u"m.avi"] = {1000, 3000, 2, 10};
    caches().stop();
    EXPECT_EQ(caches().getImageCache().getVideoFrame(u"m.avi", 0, 0.0), nullptr);
    // The file is valid and freshly written, so the null comes from the stop and not from a failed
    // decode.
    EXPECT_EQ(caches().getVramCache().getImage(writeImage("s.png", 2, 2)), nullptr);
    auto silent = caches().getAudioCache().getAudio(u"m.avi", 0, {0, 1000}, 10, 0, 1.0);
    // Audio differs from the other caches here: it still returns a buffer, filled with silence.
    ASSERT_NE(silent, nullptr);
    // Sample 1 would be 1.0 if it had been read; sample 0 is 0 either way and would prove nothing.
    EXPECT_EQ(silent->getChannel(0)[1], 0.0f);
    EXPECT_EQ(caches().getWaveformCache().getWaveform(u"m.avi", 0), nullptr);
}

} // namespace
