#pragma once
// Decoded pictures: image files (key {file, 0}) and frames of media files and rendered
// scenes (key {track name, frame}).
#include <cstdint>
#include <memory>
#include <string>

#include "cache/CacheKey.h"
#include "cache/SceneHooks.h"
#include "media/ImageBuffer.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"

namespace Cache {

class ImageCache {
public:
    using Store = System::PreLoadCache<ImageCacheKey, Media::ImageBuffer, CacheKeyHash>;
    static constexpr int32_t kDefaultMegabytes = 768;
    static constexpr int32_t kQueueBound = 16;

    explicit ImageCache(const SceneHooks& hooks);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The picture of an image file (waits for its decode), or none.
    std::shared_ptr<Media::ImageBuffer> getImage(const std::u16string& file);
    void preloadImage(const std::u16string& file);
    // The frame of a media file or scene source at a time in seconds, or none. A scene
    // frame must have been preloaded: it is waited for while its render runs.
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(const std::u16string& file, int32_t track, double time);
    // Background decode (files) or render (scene sources) of that frame.
    void preloadVideoFrame(const std::u16string& file, int32_t track, double time);

    // The loader of a key: frame key.index of the file opened for video.
    void loadFrame(const ImageCacheKey& key);

    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    Store& getStore() { return store; }

private:
    // The key of a scene frame at a time, or none when the scene does not exist.
    bool sceneFrameKey(const std::u16string& name, double time, ImageCacheKey& key, int32_t& sceneId);

    const SceneHooks& hooks;
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "ImageCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    Store store;
};

} // namespace Cache
