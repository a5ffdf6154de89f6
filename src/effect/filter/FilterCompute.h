#pragma once
// One dispatch of a filter's compute shader: the input at texture slot 0 (or none), the
// target as the storage image at slot 0 (read and written when the shader declares it so),
// the constants at slot 0, filled just before; all unbound again afterwards.
#include <cstdint>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/ResourceBuffer.h"

namespace Effect::FilterCompute {

void dispatch(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* contents,
    Media::ResourceBuffer* input, Media::ResourceBuffer& target, uint32_t groupsX, uint32_t groupsY);

// Groups of size needed to cover count items.
constexpr uint32_t groupsFor(uint32_t count, uint32_t size) { return (count + size - 1) / size; }

} // namespace Effect::FilterCompute
