#pragma once
// Constants of a pass. The contents are read when a draw or dispatch uses them.
#include <cstdint>
#include <memory>

#include "platform/gpu/GpuObjects.h"

namespace Media {

class ConstantBufferCommon {
public:
    // Replaces the held buffer with one of byteSize bytes, filled from data when given.
    static void create(std::unique_ptr<ConstantBufferCommon>& holder, const void* data, uint32_t byteSize);
    explicit ConstantBufferCommon(uint32_t byteSize) : buffer(byteSize) {}
    // The whole contents at once (the subresource update of the old interface).
    void update(const void* data) { buffer.update(data); }
    const Platform::GpuConstantBuffer& get() const { return buffer; }
    uint32_t size() const { return buffer.size(); }
private:
    Platform::GpuConstantBuffer buffer;
};

} // namespace Media
