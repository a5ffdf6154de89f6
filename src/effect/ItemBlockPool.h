#pragma once
// Where the item blocks of effects live. Every object of a project holds a few effects,
// each with one block of items, so a large project holds hundreds of thousands of them;
// taking them from large-page regions (see Platform::LargePages) instead of fresh heap
// pages made loading several times cheaper on machines where first touches are slow.
//
// Blocks are kept in free lists by size (multiples of 64 bytes up to 8 KiB) and reused;
// larger blocks go to the ordinary heap. Safe from any thread.
#include <cstddef>

namespace Effect::ItemBlockPool {

// At least `bytes`, aligned to 64. Throws std::bad_alloc when no memory is left.
void* allocate(size_t bytes);
// `bytes` as given to allocate.
void release(void* block, size_t bytes);

} // namespace Effect::ItemBlockPool
