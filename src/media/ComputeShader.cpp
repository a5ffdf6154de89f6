/*
 * Compiles, loads and runs compute shaders.
 */
#include "media/ComputeShader.h"

namespace Media {

void ComputeShader::compile(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
    const std::string& includeFolder)
{
    compileAs(sourceName, text, entryPoint, "cs_5_0", includeFolder);
}

void ComputeShader::loadFromMemory(const void* bytes, size_t size)
{
    // The old module goes first, so a load that throws does not leave it in place.
    shader.reset();
    shader = createModule(bytes, size, "Direct3D.device->CreateComputeShader", "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    auto& context = direct3D->context();
    // Held across bind and dispatch, so no other thread using this lock can bind a different
    // shader in between.
    auto lock = context.lock();
    direct3D->bindComputeShader(this);
    context.dispatch(x, y, z);
}

} // namespace Media
