#pragma once
// The process-wide scratch buffers the built-in readers decode into: the cache service's
// when it runs, else (tools and tests without it) buffers of the reader layer itself.
// Whoever uses one holds its mutex for the whole use.
#include "cache/StagingBuffers.h"

namespace Plugin::ReadBuffers {

Cache::VideoStagingBuffer& video();
Cache::AudioStagingBuffer& audio();

} // namespace Plugin::ReadBuffers
