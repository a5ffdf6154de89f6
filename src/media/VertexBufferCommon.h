#pragma once
// A vertex buffer with its CPU copy. The vertices reach the GPU through the context's ring
// when the buffer is drawn, so an update costs no allocation.
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Media {

class VertexBufferCommon {
public:
    // count vertices of 28 or 40 bytes, drawn as a triangle list (4) or strip (5).
    VertexBufferCommon(uint32_t count, uint32_t stride, Platform::GpuTopology topology);

    // Stores count and stride and takes the data (zeros when none is given).
    void create(const void* data, uint32_t count, uint32_t stride);
    // The GPU copy follows the CPU array at the next draw.
    void update() {}

    uint8_t* data() { return vertices.data(); }
    const uint8_t* data() const { return vertices.data(); }
    uint32_t getCount() const { return count; }
    uint32_t getStride() const { return stride; }
    Platform::GpuTopology getTopology() const { return topology; }
    void setTopology(Platform::GpuTopology t) { topology = t; }

private:
    uint32_t count;
    uint32_t stride;
    Platform::GpuTopology topology;
    std::vector<uint8_t> vertices;
};

} // namespace Media
