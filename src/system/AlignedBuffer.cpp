/*
 * Owns one block from the C allocator and reuses it while it is large enough, so repeated requests
 * of similar size do not allocate again.
 */
#include "system/AlignedBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "system/Exception.h"

namespace System {

AlignedBuffer::~AlignedBuffer() { std::free(block); }

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : block(std::exchange(other.block, nullptr)), used(std::exchange(other.used, 0)),
      reserved(std::exchange(other.reserved, 0))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    // Without this test, moving a buffer onto itself would free the block and then keep the
    // pointer to it.
    if (this != &other) {
        std::free(block);
        block = std::exchange(other.block, nullptr);
        used = std::exchange(other.used, 0);
        reserved = std::exchange(other.reserved, 0);
    }
    return *this;
}

void AlignedBuffer::allocMemory(size_t n, size_t roundTo)
{
    if (roundTo < kAlignment)
        roundTo = kAlignment;
    if (reserved < n) {
        // The contents are not needed, so nothing is copied: free first, then allocate.
        free();
        // With n = 100 and roundTo = 32 this gives 131 / 32 * 32 = 128. If the allocation fails,
        // the buffer is already empty.
        size_t rounded = (n + roundTo - 1) / roundTo * roundTo;
        block = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded));
        if (!block)
            throw Exception::makeWin32Error("System::AlignedBuffer::allocMemory", ENOMEM);
        reserved = rounded;
    }
    used = n;
}

// A larger n is cut to the capacity.
void AlignedBuffer::setSize(size_t n) { used = n <= reserved ? n : reserved; }

void AlignedBuffer::free()
{
    std::free(block);
    block = nullptr;
    used = reserved = 0;
}

} // namespace System
