/*
 * Loads a vertex shader from memory or by embedded name and derives its input layout from the
 * inputs the module reports, packed one after another in a single vertex record.
 */
#include "media/VertexShader.h"

#include "shader/EmbeddedShader.h"

namespace Media {
namespace {

using Platform::GpuComponentType;
namespace F = Platform::GpuFormat;

// Element formats by component count (1 to 4) and type (uint, sint, float).
constexpr int kFormats[4][3] = {
    {F::kR32U, F::kR32S, F::kR32F},
    {F::kRG32U, F::kRG32S, F::kRG32F},
    {F::kRGB32U, F::kRGB32S, F::kRGB32F},
    {F::kRGBA32U, F::kRGBA32S, F::kRGBA32F},
};

} // namespace

void VertexShader::loadFromMemory(const void* bytes, size_t size)
{
    shader.reset();
    shader = createModule(bytes, size, "Direct3D.device->CreateVertexShader", "Media::VertexShader::loadFromMemory");
    // Reads the inputs of the new module, so it has to follow createModule.
    createInputLayout();
}

void VertexShader::loadEmbedded(std::string_view name)
{
    const auto& blob = Shader::getEmbeddedShader(name);
    loadFromMemory(blob.words, blob.wordCount * 4);
}

int VertexShader::elementFormat(const Platform::GpuShaderInput& input)
{
    // Picks the column of kFormats; a type outside the three gives -1 and so the unknown format.
    const int type = input.type == GpuComponentType::Uint ? 0
        : input.type == GpuComponentType::Int             ? 1
        : input.type == GpuComponentType::Float           ? 2
                                                          : -1;
    if (type < 0 || input.components < 1 || input.components > 4)
        return F::kUnknown;
    uint32_t components = input.components;
    // A four-component position or normal is fed from three floats (w comes as 1).
    if (components == 4 && (input.semantic.starts_with("POSITION") || input.semantic.starts_with("NORMAL")))
        components = 3;
    return kFormats[components - 1][type];
}

void VertexShader::createInputLayout()
{
    inputLayout.attributes.clear();
    uint32_t offset = 0;
    for (const auto& input : shader->inputs()) {
        if (input.builtIn)
            continue;
        const int format = elementFormat(input);
        inputLayout.attributes.push_back({input.location, format, offset});
        // The size comes from the chosen format, because elementFormat may have cut four
        // components to three. A four-float POSITION followed by a two-float input gets offsets 0
        // and 12, and the next input starts at 20.
        for (int c = 0; c < 4; ++c)
            for (int t = 0; t < 3; ++t)
                if (kFormats[c][t] == format)
                    offset += 4 * (c + 1);
    }
}

} // namespace Media
