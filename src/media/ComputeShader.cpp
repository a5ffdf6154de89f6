#include "media/ComputeShader.h"

#include "shader/EmbeddedShader.h"

namespace Media {

void ComputeShader::loadFromMemory(const void* bytes, size_t size)
{
    shader.reset();
    shader = createModule(bytes, size, "Direct3D.device->CreateComputeShader", "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::loadEmbedded(std::string_view name)
{
    const auto& blob = Shader::getEmbeddedShader(name);
    loadFromMemory(blob.words, blob.wordCount * 4);
}

void ComputeShader::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    auto& context = direct3D->context();
    auto lock = context.lock();
    direct3D->bindComputeShader(this);
    context.dispatch(x, y, z);
}

} // namespace Media
