#pragma once
// Loaded 3D models by file name; "*" before the name asks for the mirrored load.
#include <cstdint>
#include <memory>

#include "cache/CacheKey.h"
#include "media/ModelBuffer.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"

namespace Cache {

class ModelCache {
public:
    using Store = System::PreLoadCache<ModelCacheKey, Media::ModelBuffer, CacheKeyHash>;
    static constexpr int32_t kDefaultMegabytes = 64;
    static constexpr int32_t kQueueBound = 16;

    ModelCache();
    ~ModelCache();
    ModelCache(const ModelCache&) = delete;
    ModelCache& operator=(const ModelCache&) = delete;

    // The loader: puts the model with the byte size of its vertex arrays.
    void loadModel(const ModelCacheKey& key);
    // get/preload with loadModel as the loader.
    std::shared_ptr<Media::ModelBuffer> getModel(const ModelCacheKey& key);
    void preloadModel(const ModelCacheKey& key);

    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    Store& getStore() { return store; }

private:
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "ModelCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    Store store;
};

} // namespace Cache
