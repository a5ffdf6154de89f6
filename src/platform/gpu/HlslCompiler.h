#pragma once
// Shaders written in HLSL (inside scripts) compiled to SPIR-V at run time by glslangValidator,
// run as a child process with an argument vector, and checked by spirv-val before use.
// Registers map to the binding numbers of the GPU layer (t0 -> 0, s0 -> 16, b0 -> 32,
// u0 -> 48). #include may name only files inside the include folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Platform {

struct HlslCompileResult {
    bool ok = false;
    std::vector<uint32_t> words;
    std::string messages; // the compiler's or validator's text when not ok
};

// includeFolder may be empty (then no #include is allowed).
HlslCompileResult compileHlsl(std::string_view sourceName, std::string_view source, std::string_view entry,
    GpuStage stage, const std::string& includeFolder);

} // namespace Platform
