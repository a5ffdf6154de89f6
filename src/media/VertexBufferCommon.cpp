/*
 * Holds a vertex array of count times stride bytes, refilled whole by create.
 */
#include "media/VertexBufferCommon.h"

#include <cstring>

namespace Media {

VertexBufferCommon::VertexBufferCommon(uint32_t count, uint32_t stride, Platform::GpuTopology topology)
    : count(count), stride(stride), topology(topology), vertices(size_t(count) * stride)
{
}

void VertexBufferCommon::create(const void* source, uint32_t newCount, uint32_t newStride)
{
    count = newCount;
    stride = newStride;
    vertices.assign(size_t(count) * stride, 0);
    // The source must hold count times stride bytes; without one the zeros stay.
    if (source && !vertices.empty())
        std::memcpy(vertices.data(), source, vertices.size());
}

} // namespace Media
