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
// ⌈lines / linesPerGroup⌉ x stretches groups (a shader that walks its lines in stretches
// reads their number from the groups along y), and unbinds all of it.
void dispatchLines(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* data,
    std::initializer_list<Media::ResourceBuffer*> inputs, std::initializer_list<Media::ResourceBuffer*> targets,
    uint32_t lines, uint32_t linesPerGroup, uint32_t stretches = 1);

// How many stretches a line of length pixels is walked in (line_walk.glsl), when each
// stretch first sums lead pixels from before it: stretches of at least 128 pixels and four
// times the lead, at most 64 of them.
uint32_t stretches(uint32_t length, uint32_t lead);

} // namespace Effect::FilterCompute
