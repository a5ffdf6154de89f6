#include "media/PictureMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "system/Exception.h"

namespace Media {

namespace {

struct Reserve {
    std::mutex mutex;
    std::vector<std::pair<uint8_t*, size_t>> blocks; // most recently dropped last
    size_t bytes = 0;
};

Reserve& reserve()
{
    static Reserve* const instance = new Reserve; // outlives pictures dropped at exit
    return *instance;
}

size_t pageRounded(size_t n)
{
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// A kept block of the size, or null. Only the same size is reused: the pictures that follow
// each other share their shape, and a larger block would keep pages nobody writes.
uint8_t* takeKept(size_t bytes)
{
    Reserve& r = reserve();
    std::lock_guard lock(r.mutex);
    for (size_t i = r.blocks.size(); i-- > 0;)
        if (r.blocks[i].second == bytes) {
            uint8_t* block = r.blocks[i].first;
            r.blocks.erase(r.blocks.begin() + std::ptrdiff_t(i));
            r.bytes -= bytes;
            return block;
        }
    return nullptr;
}

uint8_t* mapBlock(size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw System::Exception::makeWin32Error("Media::PictureBlock::allocMemory", ENOMEM);
    return static_cast<uint8_t*>(p);
}

// Keeps the block for the next picture of its size, letting go of the oldest kept ones
// past the reserve's limit.
void dropBlock(uint8_t* block, size_t bytes)
{
    std::vector<std::pair<uint8_t*, size_t>> unmap;
    if (bytes > PictureBlock::kLargestKept) {
        unmap.emplace_back(block, bytes);
    } else {
        Reserve& r = reserve();
        std::lock_guard lock(r.mutex);
        r.blocks.emplace_back(block, bytes);
        r.bytes += bytes;
        size_t oldest = 0;
        while (r.bytes > PictureBlock::kReserveBytes && oldest + 1 < r.blocks.size()) {
            unmap.push_back(r.blocks[oldest]);
            r.bytes -= r.blocks[oldest].second;
            ++oldest;
        }
        r.blocks.erase(r.blocks.begin(), r.blocks.begin() + std::ptrdiff_t(oldest));
    }
    for (const auto& [p, n] : unmap)
        ::munmap(p, n);
}

} // namespace

void PictureBlock::allocMemory(size_t n)
{
    if (reserved < n) {
        free();
        const size_t rounded = (n + kAlignment - 1) / kAlignment * kAlignment;
        if (rounded >= kMappedFrom) {
            const size_t bytes = pageRounded(rounded);
            block = takeKept(bytes);
            if (!block)
                block = mapBlock(bytes);
            reserved = bytes;
        } else {
            block = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded));
            if (!block)
                throw System::Exception::makeWin32Error("Media::PictureBlock::allocMemory", ENOMEM);
            reserved = rounded;
        }
    }
    used = n;
}

void PictureBlock::free()
{
    if (block) {
        if (reserved >= kMappedFrom)
            dropBlock(block, reserved);
        else
            std::free(block);
    }
    block = nullptr;
    used = reserved = 0;
}

size_t PictureBlock::reservedBytes()
{
    Reserve& r = reserve();
    std::lock_guard lock(r.mutex);
    return r.bytes;
}

} // namespace Media
