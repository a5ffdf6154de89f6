#pragma once
// Compute passes of the filters that walk whole lines with running sums: one invocation per
// line, the lines in groups of the shader's local size.
#include <cstdint>
#include <initializer_list>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/ResourceBuffer.h"

namespace Effect::FilterCompute {

// Binds the inputs at texture slots 0, 1, ... (a null input leaves its slot empty), the
// targets as storage images 0, 1, ... and the constants (filled here from data) at slot 0, dispatches
// ⌈lines / linesPerGroup⌉ groups, and unbinds all of it.
void dispatchLines(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* data,
    std::initializer_list<Media::ResourceBuffer*> inputs, std::initializer_list<Media::ResourceBuffer*> targets,
    uint32_t lines, uint32_t linesPerGroup);

} // namespace Effect::FilterCompute
