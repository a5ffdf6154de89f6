/*
 * Keeps uploaded pictures of image files in a size-limited store and counts the bytes handed out
 * per frame. A miss runs loadImage(), which uploads the image cache's decoded picture. handOut()
 * compares the previous frame's total with the limit and, once that is reached, uploads directly
 * instead of using the store. beginFrame() has to run at each frame start, or that comparison
 * works on old totals.
 */
#include "cache/VramCache.h"

#include <algorithm>

#include "cache/FreedMemory.h"
#include "cache/ImageCache.h"
#include "media/TextureSource.h"

namespace Cache {

VramCache::VramCache(ImageCache& images)
    : images(images), saver(config, System::Config::userDocument()), store(0, kQueueBound)
{
    config.load(System::Config::userDocument());
    setMaxSize(megabytes);
    Media::TextureSource::install([this](const std::u16string& path) { return getImage(path); });
}

VramCache::~VramCache()
{
    // The installed function captures this object, so it is taken out before the store stops.
    Media::TextureSource::install({});
    store.stop();
}

void VramCache::setMaxSize(int32_t size)
{
    megabytes = size;
    const uint64_t mb = uint64_t(std::max(size, 0));
    // Held in bytes to compare with the frame totals, while the store takes megabytes: 384 becomes
    // 402653184.
    limitBytes.store(mb << 20);
    store.setMaxSize(mb);
}

// The exchange reads and zeroes in one step, so bytes added by another thread meanwhile count for
// one frame or the other.
void VramCache::beginFrame() { lastFrameBytes.store(frameBytes.exchange(0)); }

std::unique_ptr<Media::ResourceBuffer> VramCache::createFromImage(const Media::ImageBuffer* image,
    const Media::YUVformat::Choice& choice)
{
    if (!image)
        return nullptr;
    return std::make_unique<Media::ResourceBuffer>(*image, choice);
}

std::unique_ptr<Media::ResourceBuffer> VramCache::uploadFromImageCache(const std::u16string& file)
{
    const auto image = images.getImage(file);
    if (!image)
        return nullptr;
    // Direct uploads count as well; otherwise a frame that bypassed the store would look small and
    // the next one would switch back to it.
    frameBytes.fetch_add(entrySize(uint32_t(image->width()), uint32_t(image->height())));
    return createFromImage(image.get(), Media::YUVformat::Choice{});
}

void VramCache::loadImage(const ImageCacheKey& key)
{
    const auto image = images.getImage(key.name);
    if (!image)
        return;
    std::shared_ptr<Media::ResourceBuffer> upload = createFromImage(image.get(), Media::YUVformat::Choice{});
    // Charged at 8 bytes a pixel: a 1920 x 1080 picture counts as 16588800.
    store.put(key, upload, entrySize(upload->getWidth(), upload->getHeight()));
    returnFreedMemory();
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getImage(const std::u16string& file)
{
    if (!isEnabled())
        return uploadFromImageCache(file);
    const ImageCacheKey key{file, 0};
    auto result = store.get(key, [this, key] { loadImage(key); });
    if (result)
        frameBytes.fetch_add(entrySize(result->getWidth(), result->getHeight()));
    return result;
}

std::unique_ptr<Media::ResourceBuffer> VramCache::handOut(const std::u16string& file, bool copy)
{
    // Judged by the previous frame because the current one's total is still growing.
    if (isEnabled() && lastFrameBytes.load() < limitBytes.load()) {
        const ImageCacheKey key{file, 0};
        const auto cached = store.get(key, [this, key] { loadImage(key); });
        if (!cached)
            return nullptr;
        frameBytes.fetch_add(entrySize(cached->getWidth(), cached->getHeight()));
        return copy ? cached->clone() : Media::ResourceBuffer::share(*cached);
    }
    // Off, or the last frame's pictures did not fit: upload straight from the decoded image.
    return uploadFromImageCache(file);
}

std::unique_ptr<Media::ResourceBuffer> VramCache::getImageCopy(const std::u16string& file)
{
    return handOut(file, true);
}

std::unique_ptr<Media::ResourceBuffer> VramCache::getImageShared(const std::u16string& file)
{
    return handOut(file, false);
}

void VramCache::preloadImage(const std::u16string& file)
{
    // The lookup releases the VRAM cache's lock before the image cache is asked.
    if (!isEnabled() || !store.contains(ImageCacheKey{file, 0}))
        images.preloadImage(file);
}

} // namespace Cache
