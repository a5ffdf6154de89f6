/*
 * Passes the same path to one VRAM cache twice, first to preload and later to fetch, doing nothing
 * without a cache service or a path.
 */
#include "effect/filter/FilterPattern.h"

#include "cache/CacheService.h"

namespace Effect::FilterPattern {

void preload(const std::u16string& path)
{
    if (auto* caches = Cache::CacheService::get(); caches && !path.empty())
        caches->getVramCache().preloadImage(path);
}

std::shared_ptr<Media::ResourceBuffer> get(const std::u16string& path)
{
    auto* caches = Cache::CacheService::get();
    if (!caches || path.empty())
        return {};
    auto picture = caches->getVramCache().getImage(path);
    // A picture without a texture counts as none, so callers test only the pointer.
    return picture && picture->hasTexture() ? picture : nullptr;
}

} // namespace Effect::FilterPattern
