#pragma once
// A small reader of SPIR-V modules: the stage, the stage inputs and the descriptor bindings
// of the first entry point. GLSL has no semantics: a built-in FragCoord reads as
// "SV_Position", FrontFacing as "SV_IsFrontFace", other fragment inputs as "TEXCOORD" (their
// location the index); vertex inputs take the variable's name in capitals. A UserSemantic
// decoration (HLSL sources) wins over all of these. A fragment shader always has the pixel
// position among its inputs, whether it reads it or not.
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Platform {

struct SpirvReflection {
    GpuStage stage = GpuStage::Vertex;
    std::vector<GpuShaderInput> inputs;     // in location order, built-ins first
    std::vector<GpuShaderBinding> bindings; // in binding order
};

// Throws std::runtime_error for a module it cannot read.
SpirvReflection reflectSpirv(std::span<const uint32_t> words);

} // namespace Platform
