#pragma once
// The pixel storage of CPU pictures. Pictures of a sequence or a movie are decoded, cached
// and dropped one after the other, each several megabytes. Left to the C library's
// allocator, a dropped picture stays in its thread's arena until the next trim, so the
// resident size runs tens of megabytes above what the caches hold; mapping each picture
// afresh would instead fault its pages in again for every frame. Large blocks are therefore
// mapped directly, and the few most recently dropped ones are kept for the next picture of
// their size: the decode that follows a drop reuses its pages, and anything past that small
// reserve goes back to the system at once.
#include <cstddef>
#include <cstdint>

namespace Media {

class PictureBlock {
public:
    static constexpr size_t kAlignment = 32;
    // Blocks from this size on are mapped directly.
    static constexpr size_t kMappedFrom = size_t(1) << 20;
    // What the reserve of dropped blocks may hold at most; the most recently dropped block
    // alone may be larger, up to kLargestKept, so a sequence of large pictures still reuses
    // one block from picture to picture.
    static constexpr size_t kReserveBytes = size_t(16) << 20;
    static constexpr size_t kLargestKept = size_t(64) << 20;

    PictureBlock() = default;
    ~PictureBlock() { free(); }
    PictureBlock(const PictureBlock&) = delete;
    PictureBlock& operator=(const PictureBlock&) = delete;

    // Sets the used size to n; the block is replaced (contents not kept) when it holds less.
    // The allocation is n rounded up to a multiple of 32. Throws when memory runs out.
    void allocMemory(size_t n);
    void setSize(size_t n) { used = n <= reserved ? n : reserved; }
    void free();

    uint8_t* data() { return block; }
    const uint8_t* data() const { return block; }
    size_t size() const { return used; }
    size_t capacity() const { return reserved; }

    // The bytes of dropped blocks kept for reuse now (for tests and benches).
    static size_t reservedBytes();

private:
    uint8_t* block = nullptr;
    size_t used = 0;
    size_t reserved = 0;
};

} // namespace Media
