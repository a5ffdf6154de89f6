/*
 * Loads the embedded shaders by name into fixed arrays, then builds a table of pointers that pairs
 * vertex with pixel shaders. That table is registered with the vertex lists for as long as this
 * object lives. The pointers lead into the object's own members, so it must not move.
 */
#include "resource/ShaderTables.h"

#include "media/ResourceBuffer.h"

namespace Resource {
namespace {

// The 3D pairs the vertex lists bind: {vertex shader, pixel shader} by [family][set];
// family 0 textured (UV), 1 coloured (COL); set 3 draws shadow maps.
constexpr int kPairs[2][4][2] = {
    {{0, 0}, {1, 1}, {2, 2}, {7, 8}},
    {{3, 5}, {4, 6}, {5, 7}, {8, 9}},
};

} // namespace

ShaderTables::ShaderTables()
{
    screenQuad = &Media::ScreenQuad::shared();
    for (size_t i = 0; i < Names::kDraw3DVertexCount; ++i)
        draw3DSet.vertex[i].loadEmbedded(Names::kDraw3DVertex[i]);
    for (size_t i = 0; i < Names::kDraw3DPixelCount; ++i)
        draw3DSet.pixel[i].loadEmbedded(Names::kDraw3DPixel[i]);
    draw3DSet.shadowAcross.loadEmbedded("shadow_filter_h.frag");
    draw3DSet.shadowDown.loadEmbedded("shadow_filter_v.frag");
    draw3DSet.lightTiles.loadEmbedded("light_tiles.vert");
    for (size_t i = 0; i < Names::kImageCount; ++i)
        imageSet[i].loadEmbedded(Names::kImage[i]);
    for (size_t i = 0; i < Names::kComputeCount; ++i)
        computeSet[i].loadEmbedded(Names::kCompute[i]);

    for (int family = 0; family < 2; ++family)
        for (int set = 0; set < 4; ++set) {
            // For example, family 1, set 2 binds vertex shader 5 with pixel shader 7.
            pairs.vertex[family][set] = &draw3DSet.vertex[kPairs[family][set][0]];
            pairs.pixel[family][set] = &draw3DSet.pixel[kPairs[family][set][1]];
        }
    // This stays last: a load that throws skips the destructor, and no pointer to a half-built
    // table may be left registered.
    Media::VertexList::setDrawingSets(&pairs);
}

ShaderTables::~ShaderTables()
{
    // Only this object's own registration is withdrawn; tables registered since then stay.
    if (Media::VertexList::getDrawingSets() == &pairs)
        Media::VertexList::setDrawingSets(nullptr);
}

} // namespace Resource
