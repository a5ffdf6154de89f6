/*
 * Compiles HLSL text to shader words by mapping the target name to a GPU stage, and throws on an
 * unknown target or a failed compile, so a caller that gets words back needs no further check.
 */
#include "media/ShaderCompile.h"

#include "platform/gpu/HlslCompiler.h"
#include "system/Exception.h"

namespace Media {

std::vector<uint32_t> ShaderCompile::compileFromMemory(std::string_view sourceName, std::string_view text,
    std::string_view entryPoint, std::string_view target, const std::string& includeFolder)
{
    constexpr const char* place = "Media::ShaderCompile::compileFromMemory";
    const struct {
        const char* target;
        Platform::GpuStage stage;
    } targets[] = {{"ps_5_0", Platform::GpuStage::Fragment}, {"cs_5_0", Platform::GpuStage::Compute},
        {"vs_5_0", Platform::GpuStage::Vertex}};
    // The whole name must match, case included: "ps_5_1" passes every entry and ends at the throw
    // below.
    for (const auto& t : targets) {
        if (target != t.target)
            continue;
        // The text ends at its first zero, as a C string would.
        const std::string_view source = text.substr(0, text.find('\0'));
        // Without a zero in the text, find gives npos and substr keeps all of it.
        auto result = Platform::compileHlsl(sourceName, source, entryPoint, t.stage, includeFolder);
        if (result.ok)
            return std::move(result.words);
        if (!result.messages.empty())
            throw System::Exception::make(place, "D3DCompile() failed", result.messages.c_str());
        // With no compiler messages to show, the general failure code E_FAIL is raised instead.
        throw System::Exception::makeHResult("D3DCompile", place, static_cast<int32_t>(0x80004005));
    }
    throw System::Exception::make(place, "D3DCompile() failed", ("unknown target " + std::string(target)).c_str());
}

} // namespace Media
