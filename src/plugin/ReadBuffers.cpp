/*
 * Chooses the buffer anew on each call, so a user should lock and use one returned reference, as a
 * second call may give another buffer once the cache service starts or stops.
 */
#include "plugin/ReadBuffers.h"

#include "cache/CacheService.h"

namespace Plugin::ReadBuffers {

Cache::VideoStagingBuffer& video()
{
    static Cache::VideoStagingBuffer own;
    auto* cache = Cache::CacheService::get();
    return cache ? cache->videoReadBuffer : own;
}

Cache::AudioStagingBuffer& audio()
{
    static Cache::AudioStagingBuffer own;
    auto* cache = Cache::CacheService::get();
    return cache ? cache->audioReadBuffer : own;
}

} // namespace Plugin::ReadBuffers
