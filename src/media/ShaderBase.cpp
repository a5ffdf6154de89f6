/*
 * Hands shader words, embedded or just compiled from HLSL text, to the derived class's load with
 * their size in bytes, and turns SPIR-V bytes into a device module, raising rejected input and the
 * device's runtime errors as the same HRESULT exception.
 */
#include "media/ShaderBase.h"

#include <stdexcept>

#include "media/ShaderCompile.h"
#include "shader/EmbeddedShader.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Media {

void ShaderBase::loadEmbedded(std::string_view name)
{
    const auto& blob = Shader::getEmbeddedShader(name);
    load(blob.words, blob.wordCount * 4);
}

void ShaderBase::compileAs(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
    std::string_view target, const std::string& includeFolder)
{
    const auto words = ShaderCompile::compileFromMemory(sourceName, text, entryPoint, target, includeFolder);
    // The words die when this returns, so load must not keep the pointer.
    load(words.data(), words.size() * 4);
}

Platform::GpuShaderPtr ShaderBase::createModule(const void* bytes, size_t size, const char* call, const char* place)
{
    constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057);
    // Five words, 20 bytes, are the SPIR-V header; 22 bytes fail as no whole number of words.
    if (!bytes || size < 20 || size % 4 != 0)
        throw System::Exception::makeHResult(call, place, kInvalidArgument);
    try {
        return direct3D->device().createShader({static_cast<const uint32_t*>(bytes), size / 4});
    } catch (const std::runtime_error& e) {
        // The exception gets only the code, so the device's message is logged here.
        System::Log::error(place, "%s", e.what());
        throw System::Exception::makeHResult(call, place, kInvalidArgument);
    }
}

} // namespace Media
