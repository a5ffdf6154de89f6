/*
 * Fills a size-limited store with models read from files. getModel() and preloadModel() pass it
 * the same loader, which puts the finished model under the requested key.
 */
#include "cache/ModelCache.h"

#include <algorithm>

#include "media/ModelLoaderObj.h"

namespace Cache {

ModelCache::ModelCache() : saver(config, System::Config::userDocument()), store(0, kQueueBound)
{
    // The store is built with limit 0, because the configured size is known only once the section
    // has loaded.
    config.load(System::Config::userDocument());
    store.setMaxSize(uint64_t(std::max(megabytes, 0)));
}

// Loaders capture this object, so the store stops before any member goes away.
ModelCache::~ModelCache() { store.stop(); }

void ModelCache::setMaxSize(int32_t size)
{
    megabytes = size;
    store.setMaxSize(uint64_t(std::max(size, 0)));
}

void ModelCache::loadModel(const ModelCacheKey& key)
{
    const bool mirror = isSceneName(key.name); // here "*" marks the mirrored load, not a scene
    const std::u16string path = mirror ? key.name.substr(1) : key.name;
    auto model = Media::ModelLoaderObj::load(path, mirror);
    // A failed load puts nothing under the key.
    if (!model)
        return;
    uint64_t bytes = 0;
    for (const Media::ModelPart& part : model->parts)
        bytes += uint64_t(part.vertices.size()) * sizeof(Media::ModelVertex);
    store.put(key, model, bytes);
}

std::shared_ptr<Media::ModelBuffer> ModelCache::getModel(const ModelCacheKey& key)
{
    return store.get(key, [this, key] { loadModel(key); });
}

void ModelCache::preloadModel(const ModelCacheKey& key)
{
    store.preload(key, [this, key] { loadModel(key); });
}

} // namespace Cache
