#pragma once
// A compute shader. Storage images and constants are bound by the caller beforehand.
#include <string>

#include "media/ShaderBase.h"

namespace Media {

class ComputeShader : public ShaderBase {
public:
    void loadFromMemory(const void* bytes, size_t size);
    // Compiles HLSL text (target cs_5_0) and loads the result.
    void compile(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
        const std::string& includeFolder = {});
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

private:
    void load(const void* bytes, size_t size) override { loadFromMemory(bytes, size); }
};

} // namespace Media
