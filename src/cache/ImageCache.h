#pragma once
// Decoded pictures: image files (key {file, 0}) and frames of media files and rendered
// scenes (key {track name, frame}).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cache/CacheKey.h"
#include "cache/SceneHooks.h"
#include "media/ImageBuffer.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"
#include "system/WorkerGroup.h"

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

    // Decodes image files the caller will ask for soon (the next pictures of a sequence,
    // nearest first) on the read-ahead threads, each unless cached or on its way; never
    // waits. How far it goes is bounded by the threads and by a quarter of the cache's size
    // in pictures, so what is read ahead is still cached when it is asked for and the
    // pictures being decoded add little to what the cache holds.
    void readAhead(const std::vector<std::u16string>& files);
    static constexpr size_t kReadAheadMost = 16;
    // Waits for the read-ahead decodes queued so far; stopReadAhead drops the queued ones.
    void waitReadAhead();
    void stopReadAhead();

    // The loader of a key: frame key.index of the file opened for video.
    void loadFrame(const ImageCacheKey& key);

    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    Store& getStore() { return store; }

private:
    // The key of a scene frame at a time, or none when the scene does not exist.
    bool sceneFrameKey(const std::u16string& name, double time, ImageCacheKey& key, int32_t& sceneId);

    const SceneHooks& hooks;
    // Made at the first read-ahead: most projects show no sequence.
    std::mutex readersMutex;
    std::unique_ptr<Worker::WorkerGroup> readers;
    std::atomic<uint64_t> pictureBytes{0}; // the size of the last picture decoded
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "ImageCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    Store store;
};

} // namespace Cache
