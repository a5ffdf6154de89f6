#include "cache/ImageCache.h"

#include <algorithm>
#include <cmath>

#include "cache/FreedMemory.h"
#include "plugin/InputService.h"
#include "system/FrameNumber.h"

namespace Cache {

namespace {

std::shared_ptr<Plugin::InputFile> openVideo(const std::u16string& name)
{
    auto* input = Plugin::InputService::get();
    return input ? input->openInputFile(name, Plugin::InputService::kVideo) : nullptr;
}

} // namespace

ImageCache::ImageCache(const SceneHooks& hooks)
    : hooks(hooks), saver(config, System::Config::userDocument()), store(0, kQueueBound)
{
    config.load(System::Config::userDocument());
    store.setMaxSize(uint64_t(std::max(megabytes, 0)));
}

ImageCache::~ImageCache()
{
    stopReadAhead();
    store.stop();
}

void ImageCache::setMaxSize(int32_t size)
{
    megabytes = size;
    store.setMaxSize(uint64_t(std::max(size, 0)));
}

void ImageCache::loadFrame(const ImageCacheKey& key)
{
    auto file = openVideo(key.name);
    if (!file)
        return;
    std::shared_ptr<Media::ImageBuffer> image = file->readVideo(key.index);
    if (image) {
        pictureBytes = uint64_t(uint32_t(image->byteSize()));
        store.put(key, image, uint64_t(uint32_t(image->byteSize())));
        returnFreedMemory();
    }
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::u16string& file)
{
    const ImageCacheKey key{file, 0};
    return store.get(key, [this, key] { loadFrame(key); });
}

void ImageCache::preloadImage(const std::u16string& file)
{
    const ImageCacheKey key{file, 0};
    store.preload(key, [this, key] { loadFrame(key); });
}

void ImageCache::readAhead(const std::vector<std::u16string>& files)
{
    if (files.empty())
        return;
    Worker::WorkerGroup* group = nullptr;
    {
        std::lock_guard lock(readersMutex);
        if (!readers)
            readers = std::make_unique<Worker::WorkerGroup>("ImageReadAhead", Worker::WorkerGroup::defaultCount());
        group = readers.get();
    }
    size_t ahead = std::min(files.size(), kReadAheadMost);
    if (const uint64_t picture = pictureBytes.load())
        ahead = std::min<uint64_t>(ahead, store.getMaxBytes() / 4 / picture);
    // A decode holds its picture, and its thread keeps about as much of the allocator's
    // once it is done: half the pictures ahead are decoded at once (two at least, so one
    // overlaps the other's end), and no more than two a thread (one running, one ready).
    const size_t most = std::min(std::max<size_t>(ahead / 2, 2), group->size() * 2);
    for (size_t i = 0; i < ahead && group->outstanding() < most; ++i) {
        const ImageCacheKey key{files[i], 0};
        store.produce(key, [this, group, key](const Store::DeliveryPtr& delivery) {
            group->addTask([this, key, delivery] {
                try {
                    loadFrame(key);
                } catch (const std::exception&) {
                    // A picture that cannot be read is none for its waiters; a later ask tries again.
                }
            });
        });
    }
}

void ImageCache::waitReadAhead()
{
    std::lock_guard lock(readersMutex);
    if (readers)
        readers->waitAll();
}

void ImageCache::stopReadAhead()
{
    std::lock_guard lock(readersMutex);
    if (readers)
        readers->stop();
}

bool ImageCache::sceneFrameKey(const std::u16string& name, double time, ImageCacheKey& key, int32_t& sceneId)
{
    sceneId = getSceneIdFromName(name);
    const auto scene = hooks.findScene && sceneId ? hooks.findScene(sceneId) : std::nullopt;
    if (!scene || scene->videoScale == 0)
        return false;
    const double at = double(scene->videoRate) * time / double(scene->videoScale);
    double frame = System::nearestFrame(at);
    // A time inside the scene shows one of its frames: the last half frame of the scene rounds
    // up past its end, where nothing is drawn.
    if (frame > scene->lastFrame && at < double(scene->lastFrame) + 1)
        frame = scene->lastFrame;
    key = ImageCacheKey{name, int32_t(std::clamp(frame, double(INT32_MIN), double(INT32_MAX)))};
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getVideoFrame(const std::u16string& file, int32_t track, double time)
{
    const std::u16string name = Plugin::InputService::MakeMultiTrackFileName(file, track);
    if (isSceneName(name)) {
        ImageCacheKey key;
        int32_t sceneId = 0;
        if (!sceneFrameKey(name, time, key, sceneId))
            return nullptr;
        return SceneHooks::getScene(store, key, hooks.deliversSceneFrames); // delivered by the render its preload started
    }
    auto opened = openVideo(name);
    if (!opened)
        return nullptr;
    const ImageCacheKey key{name, opened->timeToFrame(time)};
    return store.get(key, [this, key] { loadFrame(key); });
}

void ImageCache::preloadVideoFrame(const std::u16string& file, int32_t track, double time)
{
    const std::u16string name = Plugin::InputService::MakeMultiTrackFileName(file, track);
    if (isSceneName(name)) {
        ImageCacheKey key;
        int32_t sceneId = 0;
        if (!sceneFrameKey(name, time, key, sceneId))
            return;
        if (hooks.refusesSceneFrame && hooks.refusesSceneFrame(sceneId))
            return;
        const int32_t frame = key.index;
        store.produce(key, [this, sceneId, frame](const Store::DeliveryPtr& delivery) {
            if (!hooks.renderSceneFrame)
                return; // nobody renders: the dropped delivery releases any waiter
            hooks.renderSceneFrame(sceneId, frame, [delivery](std::shared_ptr<Media::ImageBuffer> image) {
                const uint64_t size = image ? uint64_t(uint32_t(image->byteSize())) : 0;
                delivery->deliver(std::move(image), size);
            });
        });
        return;
    }
    auto opened = openVideo(name);
    if (!opened)
        return;
    const ImageCacheKey key{name, opened->timeToFrame(time)};
    store.preload(key, [this, key] { loadFrame(key); });
}

} // namespace Cache
