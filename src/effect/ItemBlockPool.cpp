/*
 * Hands out blocks in 64-byte size classes: allocate() pops the class's free list or else cuts
 * from the current region, and release() pushes the block back. One mutex guards lists and region,
 * and the link sits in the freed block itself.
 */
#include "effect/ItemBlockPool.h"

#include <array>
#include <mutex>
#include <new>

#include "platform/os/LargePages.h"

namespace Effect::ItemBlockPool {

namespace {

constexpr size_t kGrain = 64;
constexpr size_t kLargest = 8192;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kLargest / kGrain> freeLists{};
    std::byte* cursor = nullptr;
    std::byte* limit = nullptr;
};

// Never destroyed: effects held by other statics may be released during exit.
Pool& pool()
{
    static Pool* instance = new Pool;
    return *instance;
}

// Rounds up to whole grains, less one: 1 to 64 bytes give 0, 65 gives 1, 8192 gives 127, the last
// list. Zero would wrap around, so callers turn it into 1 first.
size_t classOf(size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

} // namespace

void* allocate(size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes > kLargest)
        return ::operator new(bytes);
    const size_t index = classOf(bytes);
    const size_t size = (index + 1) * kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (FreeBlock* block = p.freeLists[index]) {
        p.freeLists[index] = block->next;
        return block;
    }
    // Both pointers start null, so the first call finds no room and reserves a region.
    if (size_t(p.limit - p.cursor) < size) {
        // The rest of the old region (less than one block) stays unused.
        auto* region = static_cast<std::byte*>(Platform::LargePages::reserveRegion());
        if (!region)
            throw std::bad_alloc();
        p.cursor = region;
        p.limit = region + Platform::LargePages::kRegionBytes;
    }
    void* block = p.cursor;
    p.cursor += size;
    return block;
}

void release(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes == 0)
        bytes = 1;
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    const size_t index = classOf(bytes);
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto* freed = ::new (block) FreeBlock{p.freeLists[index]};
    p.freeLists[index] = freed;
}

} // namespace Effect::ItemBlockPool
