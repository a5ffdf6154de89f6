#include "media/ModelBuffer.h"

#include "media/RenderSectionBase.h"
#include "media/VertexList.h"
#include "media/TextureSource.h"
#include "shader/SamplerStateList.h"

namespace Media {
namespace {

std::shared_ptr<VertexList> texturedMesh(const ModelPart& part)
{
    auto list = std::make_shared<VertexListTrianglePosUvNorm>();
    list->vertices.reserve(part.vertices.size());
    for (const ModelVertex& v : part.vertices)
        list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, 1.0f, 0.0f});
    return list;
}

// The part's alpha reaches the picture once, through the opacity, as for a textured part:
// the colour's own alpha is left at 1 so that the drawing does not apply it a second time.
std::shared_ptr<VertexList> colouredMesh(const ModelPart& part)
{
    auto list = std::make_shared<VertexListTrianglePosColorNorm>();
    list->vertices.reserve(part.vertices.size());
    const float* c = part.color;
    for (const ModelVertex& v : part.vertices)
        list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, c[0], c[1], c[2], 1.0f});
    return list;
}

// Puts the section back as it was found, however the drawing ends.
class SectionRestore {
public:
    explicit SectionRestore(RenderSectionBase& s)
        : section(s), scale{s.scaleX, s.scaleY, s.scaleZ}, opacity(s.opacity)
    {
    }
    ~SectionRestore()
    {
        section.mesh.reset();
        section.sampler = nullptr;
        section.scaleX = scale[0];
        section.scaleY = scale[1];
        section.scaleZ = scale[2];
        section.opacity = opacity;
    }
    SectionRestore(const SectionRestore&) = delete;
    SectionRestore& operator=(const SectionRestore&) = delete;

    RenderSectionBase& section;
    const float scale[3];
    const float opacity;
};

} // namespace

void ModelBuffer::draw(RenderSectionBase& section) const
{
    SectionRestore start(section);
    for (const ModelPart& part : parts) {
        std::shared_ptr<ResourceBuffer> texture;
        if (!part.textureFile.empty())
            texture = TextureSource::find(part.textureFile);
        section.mesh = texture ? texturedMesh(part) : colouredMesh(part);
        if (section.mesh->isEmpty())
            continue;
        section.sampler = Shader::SamplerStateList::shared()[part.samplerState].createResource();
        section.scaleX = start.scale[0] * part.scale[0];
        section.scaleY = start.scale[1] * part.scale[1];
        section.scaleZ = start.scale[2] * part.scale[2];
        section.opacity = start.opacity * part.color[3];
        section.outputVideo(texture.get());
    }
}

} // namespace Media
