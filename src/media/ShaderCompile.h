#pragma once
// Compilation of shader text (HLSL, from scripts) at run time. Failures with compiler text
// throw "D3DCompile() failed" with that text as the note.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Media {

class ShaderCompile {
public:
    // target: "ps_5_0", "cs_5_0" or "vs_5_0". #include may name files inside includeFolder only.
    static std::vector<uint32_t> compileFromMemory(std::string_view sourceName, std::string_view text,
        std::string_view entryPoint, std::string_view target, const std::string& includeFolder = {});
};

} // namespace Media
