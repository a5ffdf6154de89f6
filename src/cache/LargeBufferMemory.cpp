#include "cache/LargeBufferMemory.h"

#include <malloc.h>

namespace Cache {

bool returnLargeBuffersToSystem()
{
    // A fixed threshold also turns off the allocator's own raising of it.
    return mallopt(M_MMAP_THRESHOLD, int(kLargeBufferBytes)) == 1;
}

} // namespace Cache
