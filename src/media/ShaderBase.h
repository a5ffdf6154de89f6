#pragma once
// What every shader object holds: the service and the compiled module (with its reflection).
#include <cstddef>
#include <string>
#include <string_view>

#include "media/Direct3DService.h"
#include "platform/gpu/GpuObjects.h"

namespace Media {

class ShaderBase : public Direct3DInstance {
public:
    virtual ~ShaderBase()
    {
        if (Direct3DService::get() == direct3D)
            direct3D->forgetShader(this);
    }
    Platform::GpuShader* getShader() const { return shader.get(); }
    bool isLoaded() const { return shader != nullptr; }

    // Loads the blob of that name from the embedded shaders (through loadFromMemory).
    void loadEmbedded(std::string_view name);

protected:
    virtual void load(const void* bytes, size_t size) = 0;
    // Compiles HLSL text for the target ("ps_5_0", "cs_5_0") and loads the result.
    void compileAs(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
        std::string_view target, const std::string& includeFolder);
    // Makes the module from SPIR-V bytes (a whole number of 32-bit words); place and call
    // name the failure.
    Platform::GpuShaderPtr createModule(const void* bytes, size_t size, const char* call, const char* place);
    Platform::GpuShaderPtr shader;
};

} // namespace Media
