#pragma once
// Decoded pictures and (on a software GPU) GPU images are large heap blocks that the caches
// take and give back all the time. The C library's allocator moves its threshold for mapping
// a block on its own up to the size of every such block freed, after which those blocks are
// carved from its arenas and their memory stays with the process after the cache lets go of
// them: the resident size grows by what the caches evict instead of staying near their limits.
#include <cstddef>

namespace Cache {

// Blocks of at least this size get their own mapping, returned to the system when freed.
constexpr size_t kLargeBufferBytes = size_t(1) << 20;

// Fixes the threshold at kLargeBufferBytes for the whole process (the cache service does this
// as it starts). Returns whether the allocator accepted it.
bool returnLargeBuffersToSystem();

} // namespace Cache
