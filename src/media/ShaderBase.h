#pragma once
// What every shader object holds: the service and the compiled module (with its reflection).
#include <cstddef>
#include <string_view>

#include "media/Direct3DService.h"
#include "platform/gpu/GpuObjects.h"

namespace Media {

class ShaderBase : public Direct3DInstance {
public:
    virtual ~ShaderBase() { direct3D->forgetShader(this); }
    Platform::GpuShader* getShader() const { return shader.get(); }
    bool isLoaded() const { return shader != nullptr; }

protected:
    // Makes the module from SPIR-V bytes (a whole number of 32-bit words); place and call
    // name the failure.
    Platform::GpuShaderPtr createModule(const void* bytes, size_t size, const char* call, const char* place);
    Platform::GpuShaderPtr shader;
};

} // namespace Media
