/*
 * Cuts a buffer by drawing over it with one of two shaders, blended so that the shader's alpha
 * multiplies the pixels already there. The constructor only stores how to build the shaders and
 * constants; apply obtains them and draws.
 */
#include "effect/filter/MaskPass.h"

#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "shader/BlendStateList.h"

namespace Effect {

struct MaskPass::Shaders {
    Shaders(const std::array<std::string_view, 2>& names, uint32_t bytes) : constants(bytes)
    {
        for (size_t i = 0; i < 2; ++i)
            pass[i].loadEmbedded(names[i]);
    }
    std::array<Media::PixelShader, 2> pass;
    Media::ConstantBufferCommon constants;
};

MaskPass::MaskPass(std::string_view shader0, std::string_view shader1, uint32_t constantBytes)
    : names{shader0, shader1}, constantBytes(constantBytes)
{
    shaders.setGenerator([this] { return std::make_shared<Shaders>(names, this->constantBytes); });
}

MaskPass::~MaskPass() = default;

void MaskPass::apply(Media::ResourceBuffer& buffer, int index, const void* constants)
{
    if (!buffer.hasTexture())
        return;
    Shaders& s = *shaders.createResource();
    // Held from the update through the draw, so that another thread cannot replace the shared
    // constants in between.
    std::lock_guard lock(mutex);
    s.constants.update(constants);
    // An index other than 0 or 1 makes at throw std::out_of_range.
    s.pass.at(index).drawNoInput(buffer, &s.constants,
        Shader::BlendStateList::shared()[Shader::BlendStateList::kMultiplyBySourceAlpha].createResource());
}

} // namespace Effect
