#pragma once
// A 32-byte aligned byte block with a capacity and a used size: the storage of audio
// samples and CPU images, which are processed in whole vectors of 32 bytes.
#include <cstddef>
#include <cstdint>

namespace System {

class AlignedBuffer {
public:
    static constexpr size_t kAlignment = 32;

    AlignedBuffer() = default;
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;

    // Sets the used size to n. The block grows when n exceeds the capacity; the contents
    // are not kept then. The allocation is n rounded up to a multiple of roundTo (itself a
    // multiple of 32), so vector loops may run past n up to the rounded size.
    void allocMemory(size_t n, size_t roundTo = kAlignment);
    // Sets the used size without touching the block (n must not exceed the capacity).
    void setSize(size_t n);
    void free();

    uint8_t* data() { return block; }
    const uint8_t* data() const { return block; }
    template <class T>
    T* as() { return reinterpret_cast<T*>(block); }
    template <class T>
    const T* as() const { return reinterpret_cast<const T*>(block); }
    size_t size() const { return used; }
    size_t capacity() const { return reserved; }

private:
    uint8_t* block = nullptr;
    size_t used = 0;
    size_t reserved = 0;
};

} // namespace System
