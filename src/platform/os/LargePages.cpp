#include "platform/os/LargePages.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

// Under the leak checker mapped memory must be declared: it is not scanned for pointers.
#if defined(__SANITIZE_ADDRESS__)
#define TARVOK2_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TARVOK2_LEAK_CHECKER 1
#endif
#endif
#ifdef TARVOK2_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace Platform::LargePages {

namespace {

size_t wholeRegions(size_t bytes) { return (bytes + kRegionBytes - 1) / kRegionBytes * kRegionBytes; }

// A mapping of bytes (whole regions) aligned to a region, or null.
std::byte* mapAligned(size_t bytes)
{
    // Map one region more than needed and cut the ends off, so the rest is aligned.
    const size_t mapped = bytes + kRegionBytes;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    auto* base = static_cast<std::byte*>(memory);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    std::byte* region = base + ((kRegionBytes - address % kRegionBytes) % kRegionBytes);
    if (region > base)
        ::munmap(base, size_t(region - base));
    if (std::byte* tail = region + bytes; tail < base + mapped)
        ::munmap(tail, size_t(base + mapped - tail));
    // A hint: a kernel without it still hands out ordinary pages on first touch.
    ::madvise(region, bytes, MADV_HUGEPAGE);
    return region;
}

} // namespace

void* reserveRegion()
{
    std::byte* region = mapAligned(kRegionBytes);
    if (!region)
        return nullptr;
    // A hint too: without it the pages come on first touch.
#ifdef MADV_POPULATE_WRITE
    ::madvise(region, kRegionBytes, MADV_POPULATE_WRITE);
#endif
#ifdef TARVOK2_LEAK_CHECKER
    // The blocks in the region own heap memory; without this every one reads as a leak.
    __lsan_register_root_region(region, kRegionBytes);
#endif
    return region;
}

namespace {

// A block under a region's size is mapped in small pages: a large page would make it resident
// whole.
size_t pagesOf(size_t bytes)
{
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void makePages(void* block, size_t bytes)
{
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < bytes; at += page)
        static_cast<volatile std::byte*>(block)[at] = std::byte{0};
}

void* map(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes >= kRegionBytes) {
        std::byte* memory = mapAligned(wholeRegions(bytes));
        if (memory)
            makePages(memory, bytes);
        return memory;
    }
    void* memory = ::mmap(nullptr, pagesOf(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
#ifdef MADV_POPULATE_WRITE
    // The few pages of a small block are made in one call (it holds the map lock only
    // briefly): its first touches would otherwise trap page by page. A hint: without it they
    // come on first touch.
    ::madvise(memory, pagesOf(bytes), MADV_POPULATE_WRITE);
#endif
    return memory;
}

void unmap(void* block, size_t bytes)
{
    if (block)
        ::munmap(block, bytes >= kRegionBytes ? wholeRegions(bytes) : pagesOf(bytes));
}

void* allocate(size_t bytes)
{
    const size_t rounded = wholeRegions(bytes);
    void* memory = std::aligned_alloc(kRegionBytes, rounded);
    if (memory)
        ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint, as above
    return memory;
}

void useLargePagesForHeap()
{
#ifndef TARVOK2_LEAK_CHECKER
    // Blocks up to this size come from the heap; glibc raises its own limit to the same
    // once such a block has been freed, so this only skips the warm-up.
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_TOP_PAD, int(kHeapBytes));
    mallopt(M_TRIM_THRESHOLD, int(2 * kHeapBytes));
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    // A block just larger than the free end of the heap makes it grow by a whole step now.
    void* grow = std::malloc(mallinfo2().keepcost + 4096);
    if (!grow)
        return;
    const auto grown = reinterpret_cast<std::uintptr_t>(grow);
    std::free(grow);
    auto* const end = static_cast<std::byte*>(::sbrk(0));
    const auto first = (grown + kRegionBytes - 1) & ~std::uintptr_t(kRegionBytes - 1);
    auto* const start = reinterpret_cast<std::byte*>(first);
    // Only when the block came from the heap's end (no other allocator stands in for malloc).
    if (start >= end || size_t(end - start) > 2 * kHeapBytes)
        return;
    ::madvise(start, size_t(end - start) & ~(kRegionBytes - 1), MADV_HUGEPAGE);
#endif
}

} // namespace Platform::LargePages
