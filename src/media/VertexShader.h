#pragma once
// A vertex shader with its input layout, built from the shader's own input signature.
#include "media/ShaderBase.h"

namespace Media {

class VertexShader : public ShaderBase {
public:
    void loadFromMemory(const void* bytes, size_t size);
    void loadEmbedded(std::string_view name);
    const Platform::GpuInputLayout& getInputLayout() const { return inputLayout; }
    // The element format an input gets from its component count and type.
    static int elementFormat(const Platform::GpuShaderInput& input);

private:
    void createInputLayout();
    Platform::GpuInputLayout inputLayout;
};

} // namespace Media
