#pragma once
// The embedded shaders every effect, output, scene change and vertex list draws with,
// loaded once when the resource service is built: the image set of 26 pixel shaders, the
// screen quad, a shared 16-byte constant buffer, the 3D drawing set (10 pixel and 9 vertex
// shaders, two strip buffers, its 160- and 64-byte constants) and 3 compute shaders.
#include <array>
#include <memory>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "media/ScreenQuad.h"
#include "media/VertexBufferCommon.h"
#include "media/VertexList.h"
#include "media/VertexShader.h"
#include "shader/ShaderSetNames.h"

namespace Media {
class ResourceBuffer;
}

namespace Resource {

class ShaderTables {
public:
    using Names = Shader::ShaderSetNames;

    struct Draw3D {
        std::array<Media::PixelShader, Names::kDraw3DPixelCount> pixel;
        std::array<Media::VertexShader, Names::kDraw3DVertexCount> vertex;
        // Four-vertex strips of 28- and 40-byte vertices.
        Media::VertexBufferCommon strip28{4, 28, Platform::GpuTopology::TriangleStrip};
        Media::VertexBufferCommon strip40{4, 40, Platform::GpuTopology::TriangleStrip};
        Media::ConstantBufferCommon constant160{160};
        Media::ConstantBufferCommon constant64{64};
        // The soft-shadow filter of the lighting pass, across and down a shadow map.
        Media::PixelShader shadowAcross;
        Media::PixelShader shadowDown;
        // The lighting pass's vertices over the tiles a lit draw marked (no vertex input).
        Media::VertexShader lightTiles;
        // The bound target of shadow-map draws (which write the map as storage): it only
        // gives the viewport, so one of the map's size serves every draw under the context's
        // lock, made again when the map's size changes.
        std::unique_ptr<Media::ResourceBuffer> shadowTarget;
        // The filter's picture between its two passes, kept likewise.
        std::unique_ptr<Media::ResourceBuffer> shadowBetween;
    };

    // Loads every table and hands the 3D pairs to the vertex lists; throws when a blob is
    // missing or the device refuses one.
    ShaderTables();
    // Takes the 3D pairs back from the vertex lists.
    ~ShaderTables();
    ShaderTables(const ShaderTables&) = delete;
    ShaderTables& operator=(const ShaderTables&) = delete;

    Media::PixelShader& image(size_t index) { return imageSet.at(index); }
    Media::ScreenQuad& quad() { return *screenQuad; }
    Media::ConstantBufferCommon& constant16() { return sharedConstant; }
    Draw3D& draw3D() { return draw3DSet; }
    Media::ComputeShader& compute(size_t index) { return computeSet.at(index); }
    // The vertex and pixel shader of each 3D pair, [family][set] as the vertex lists bind.
    const Media::VertexDrawingSets& drawingSets() const { return pairs; }

private:
    // Member order is the order of building; they go in the reverse.
    std::array<Media::PixelShader, Names::kImageCount> imageSet;
    Media::ScreenQuad* screenQuad = nullptr;
    Media::ConstantBufferCommon sharedConstant{16};
    Draw3D draw3DSet;
    std::array<Media::ComputeShader, Names::kComputeCount> computeSet;
    Media::VertexDrawingSets pairs;
};

} // namespace Resource
