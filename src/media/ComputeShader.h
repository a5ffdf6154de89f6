#pragma once
// A compute shader. Storage images and constants are bound by the caller beforehand.
#include "media/ShaderBase.h"

namespace Media {

class ComputeShader : public ShaderBase {
public:
    void loadFromMemory(const void* bytes, size_t size);
    void loadEmbedded(std::string_view name);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);
};

} // namespace Media
