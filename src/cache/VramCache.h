#pragma once
// GPU copies of image files kept on top of the image cache, so still pictures are
// uploaded once across frames. A size of 0 turns it off: every request uploads afresh.
// When the images handed out in the previous frame did not fit in it, getImageCopy
// uploads from the image cache instead of copying an entry.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cache/CacheKey.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"

namespace Cache {

class ImageCache;

class VramCache {
public:
    using Store = System::PreLoadCache<ImageCacheKey, Media::ResourceBuffer, CacheKeyHash>;
    static constexpr int32_t kDefaultMegabytes = 384;
    static constexpr int32_t kQueueBound = 16;

    explicit VramCache(ImageCache& images);
    ~VramCache();
    VramCache(const VramCache&) = delete;
    VramCache& operator=(const VramCache&) = delete;

    // A shared GPU picture of an image file, or none when the file cannot be read.
    std::shared_ptr<Media::ResourceBuffer> getImage(const std::u16string& file);
    // A GPU picture of the file that the caller owns and may change.
    std::unique_ptr<Media::ResourceBuffer> getImageCopy(const std::u16string& file);
    // The same without the copy: a read-only share of the cached picture (a fresh upload when
    // the cache is off or overfilled), for a caller that copies it before any change.
    std::unique_ptr<Media::ResourceBuffer> getImageShared(const std::u16string& file);
    // Has the image cache decode the file ahead unless it is here or on its way.
    void preloadImage(const std::u16string& file);
    // A GPU picture made from a decoded image with the YUV choice (none for none).
    static std::unique_ptr<Media::ResourceBuffer> createFromImage(const Media::ImageBuffer* image,
        const Media::YUVformat::Choice& choice);

    // The loader: uploads the image cache's picture of key.name.
    void loadImage(const ImageCacheKey& key);
    // The video render worker calls this as each frame starts.
    void beginFrame();

    bool isEnabled() const { return megabytes > 0; }
    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    uint64_t getFrameBytes() const { return frameBytes.load(); }
    uint64_t getLastFrameBytes() const { return lastFrameBytes.load(); }
    Store& getStore() { return store; }

    static uint64_t entrySize(uint32_t width, uint32_t height) { return uint64_t(uint32_t(width * height * 8)); }

private:
    std::unique_ptr<Media::ResourceBuffer> handOut(const std::u16string& file, bool copy);
    std::unique_ptr<Media::ResourceBuffer> uploadFromImageCache(const std::u16string& file);

    ImageCache& images;
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "VramCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    // Added to by whichever thread hands out a picture, rolled over by the video worker.
    std::atomic<uint64_t> frameBytes{0};
    std::atomic<uint64_t> lastFrameBytes{0};
    std::atomic<uint64_t> limitBytes{0};
    Store store;
};

} // namespace Cache
