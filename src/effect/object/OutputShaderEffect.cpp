#include "effect/object/OutputShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ScreenQuad.h"
#include "media/VertexList.h"
#include "effect/object/RectanglePass.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"

namespace Effect {

namespace {

// Entries of the state tables the drawing binds.
constexpr int kSamplerBorder = 0;  // transparent outside the image
constexpr int kSamplerClamp = 1;   // edges repeated (meshes)
// How far past its edges, in texels, linear filtering spreads a picture.
constexpr float kFadeMargin = 0.5f;
constexpr int kRasterSolid = 0;
constexpr int kRasterCullBack = 1;
// The pixel-exact shaders of the image set: plain, and composed by blend mode.
constexpr size_t kPixelExact = 10;
constexpr size_t kPixelExactBlend = 25;
// Storage slots of the camera scope: depth A, colour, depth B, then normals A and B (lit
// draws only) and the translucent layer's tile marks.
constexpr uint32_t kDepthBuffers = 3;
constexpr uint32_t kScopeBuffers = 6;
// The lighting pass: its samplers entry (outside a shadow map reads as far), its blend
// (the frame's colour times the light, alpha kept) and its shader pair in the 3D set.
constexpr int kSamplerBorderWhite = 7;
constexpr int kBlendMultiplyKeepAlpha = 11;
constexpr size_t kLightingVertexShader = 6;
constexpr size_t kLightingPixelShader = 3;
constexpr size_t kClosingPixelShader = 4;
constexpr uint32_t kFirstShadowSlot = 2;
constexpr uint32_t kTileMarksSlot = 10;
// The orientation that turns an object towards the camera.
constexpr int32_t kFaceCamera = 3;
// Directional lights of this type cast shadows.
constexpr int32_t kShadowingLight = 2;

// The lighting shader's pixel constant: two bits per light, 1 for a directional light, 2 for
// one that reads its shadow map. A shadowing light whose map no object drew into has nothing
// to darken and counts as directional (an empty map reads as far everywhere).
uint32_t lightKinds(const Media::RenderBuffer& target, size_t count)
{
    constexpr uint32_t kDirectional = 1, kShadowed = 2;
    uint32_t kinds = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t type = target.lights[i].type;
        uint32_t kind = 0;
        if (type == kShadowingLight && i < target.shadowBuffers.size() && target.shadowBuffers[i])
            kind = kShadowed;
        else if (type == 1 || type == kShadowingLight)
            kind = kDirectional;
        kinds |= kind << (2 * i);
    }
    return kinds;
}

using RectanglePass::grown;

// Softens each shadow map in place, once, before the lighting pass reads it with a single
// sample per pixel: filtering the map costs two passes over the map, where filtering in
// the lighting pass cost twenty-five samples per pixel, light and layer. Only the texels
// near what the draws reached change: elsewhere the map holds its cleared far value, which
// the filter keeps to the bit. The pass across covers the texels the pass down reads.
void filterShadowMaps(Resource::ShaderTables::Draw3D& shaders, Media::RenderBuffer& target, size_t count,
    const Platform::GpuBlendState* copy)
{
    constexpr int32_t kReach = 2; // the filter's texels each way
    for (size_t i = 0; i < count && i < target.shadowBuffers.size(); ++i) {
        Media::ResourceBuffer* map = target.shadowBuffers[i].get();
        if (!map || target.lights[i].type != kShadowingLight)
            continue;
        const uint32_t w = map->getWidth(), h = map->getHeight();
        const Media::RenderBuffer::Extent drawn = i < target.shadowExtents.size()
            ? target.shadowExtents[i]
            : Media::RenderBuffer::Extent{0, 0, int32_t(w), int32_t(h)};
        if (drawn.empty())
            continue;
        auto& between = shaders.shadowBetween;
        if (!between || between->getWidth() != w || between->getHeight() != h)
            between = std::make_unique<Media::ResourceBuffer>(w, h, Platform::GpuFormat::kRG32F);
        RectanglePass::draw(shaders.shadowAcross, *between, *map, grown(drawn, kReach, 2 * kReach, w, h), copy);
        RectanglePass::draw(shaders.shadowDown, *map, *between, grown(drawn, kReach, kReach, w, h), copy);
    }
}

// The union of the rectangles (within a picture of that size) as rectangles that do not
// overlap: the bands between their top and bottom edges, each cut into the runs the
// rectangles crossing it cover. Past a few thousand pieces the bounding rectangle stands in.
std::vector<Media::RenderBuffer::Extent> disjointUnion(const std::vector<Media::RenderBuffer::Extent>& rectangles,
    uint32_t width, uint32_t height)
{
    using Extent = Media::RenderBuffer::Extent;
    constexpr size_t kMostPieces = 4096;
    std::vector<Extent> within;
    Extent bounds;
    std::vector<int32_t> edges;
    for (const Extent& r : rectangles) {
        const Extent e = grown(r, 0, 0, width, height);
        if (e.empty())
            continue;
        within.push_back(e);
        bounds.add(e);
        edges.push_back(e.top);
        edges.push_back(e.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Extent> pieces;
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t top = edges[i], bottom = edges[i + 1];
        runs.clear();
        for (const Extent& e : within)
            if (e.top <= top && e.bottom >= bottom)
                runs.emplace_back(e.left, e.right);
        std::sort(runs.begin(), runs.end());
        for (size_t k = 0; k < runs.size();) {
            auto [left, right] = runs[k];
            for (++k; k < runs.size() && runs[k].first <= right; ++k)
                right = std::max(right, runs[k].second);
            pieces.push_back({left, top, right, bottom});
        }
        if (pieces.size() > kMostPieces)
            return {bounds};
    }
    return pieces;
}

// The tile marks' constants ("TileConstant" of light_tiles.vert).
struct TileConstants {
    float rays[4][4]; // top-left, top-right, bottom-left, bottom-right
    float frameSize[2];
    int32_t tilesAcross;
    int32_t tileSide;
};
static_assert(sizeof(TileConstants) == 80);

void writeMatrix(float out[16], const Render::RowMatrix& m)
{
    const auto rows = m.rows();
    std::memcpy(out, rows.data(), sizeof(float) * 16);
}

// Constants of a draw: the projection handed to the shaders is transpose(world x
// viewProjection); no normal matrix unless a lit draw writes one.
OutputShaderEffect::ObjectConstants drawConstants(const Render::RowMatrix& worldViewProjection, int32_t blend,
    float alpha)
{
    OutputShaderEffect::ObjectConstants c{};
    writeMatrix(c.projection, worldViewProjection.transposed());
    writeMatrix(c.normalWorld, Render::RowMatrix());
    c.blend = blend;
    c.alpha = alpha;
    return c;
}

// The texel footprint of a pixel, as the textured pixel shaders compute it (texels per pixel
// along u and v, summed over both screen directions), at one point of a flat patch drawn
// through the row-vector matrix m onto a target of that size. The patch is given by the
// point's clip position and the clip and texel changes along two of its directions.
struct PatchDirections {
    std::array<double, 3> clipS, clipT; // x, y, w of the clip position per unit of s and t
    std::array<double, 2> texelS, texelT;
};

bool footprintBelow(const std::array<double, 3>& clip, const PatchDirections& d, float width, float height,
    double limit)
{
    const double w = clip[2];
    if (!(w > 0.0))
        return false;
    // Screen pixels per unit of s and t.
    auto screen = [&](const std::array<double, 3>& change, int axis, float size) {
        return 0.5 * size * (change[size_t(axis)] * w - clip[size_t(axis)] * change[2]) / (w * w);
    };
    const double xs = screen(d.clipS, 0, width), xt = screen(d.clipT, 0, width);
    const double ys = screen(d.clipS, 1, height), yt = screen(d.clipT, 1, height);
    const double det = xs * yt - xt * ys;
    if (!(std::abs(det) > 0.0) || !std::isfinite(det))
        return false;
    // Texels per screen pixel: the texel changes times the inverse of the screen changes.
    const double us = d.texelS[0], ut = d.texelT[0], vs = d.texelS[1], vt = d.texelT[1];
    const double ux = (us * yt - ut * ys) / det, uy = (ut * xs - us * xt) / det;
    const double vx = (vs * yt - vt * ys) / det, vy = (vt * xs - vs * xt) / det;
    return std::abs(ux) + std::abs(uy) < limit && std::abs(vx) + std::abs(vy) < limit;
}

std::array<double, 3> clipOf(const Render::RowMatrix& m, double x, double y, double z, double one)
{
    return {x * m.at(0, 0) + y * m.at(1, 0) + z * m.at(2, 0) + one * m.at(3, 0),
        x * m.at(0, 1) + y * m.at(1, 1) + z * m.at(2, 1) + one * m.at(3, 1),
        x * m.at(0, 3) + y * m.at(1, 3) + z * m.at(2, 3) + one * m.at(3, 3)};
}

// The pixels of a target of that size that a list's vertices drawn through the row-vector
// matrix may reach, with a pixel to spare each way; the whole target when a vertex lies on
// or behind the eye's plane.
template <class V>
Media::RenderBuffer::Extent verticesExtent(const std::vector<V>& vertices, const Render::RowMatrix& m,
    uint32_t width, uint32_t height)
{
    const Media::RenderBuffer::Extent whole{0, 0, int32_t(width), int32_t(height)};
    if (vertices.empty())
        return {};
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const V& v : vertices) {
        const auto clip = clipOf(m, v.x, v.y, v.z, 1);
        if (!(clip[2] > 1e-6))
            return whole;
        const double x = (clip[0] / clip[2] * 0.5 + 0.5) * width;
        const double y = (0.5 - clip[1] / clip[2] * 0.5) * height;
        if (!std::isfinite(x) || !std::isfinite(y))
            return whole;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    auto within = [](double value, uint32_t limit) { return int32_t(std::clamp(value, 0.0, double(limit))); };
    return {within(std::floor(left) - 1, width), within(std::floor(top) - 1, height),
        within(std::ceil(right) + 1, width), within(std::ceil(bottom) + 1, height)};
}

Media::RenderBuffer::Extent listExtent(const Media::VertexList& list, const Render::RowMatrix& m, uint32_t width,
    uint32_t height)
{
    using Media::VertexListTemplate, Media::XYZ_UV, Media::XYZ_UV_NORM, Media::XYZ_COL, Media::XYZ_COL_NORM;
    if (auto* uv = dynamic_cast<const VertexListTemplate<XYZ_UV>*>(&list))
        return verticesExtent(uv->vertices, m, width, height);
    if (auto* uvNormal = dynamic_cast<const VertexListTemplate<XYZ_UV_NORM>*>(&list))
        return verticesExtent(uvNormal->vertices, m, width, height);
    if (auto* colour = dynamic_cast<const VertexListTemplate<XYZ_COL>*>(&list))
        return verticesExtent(colour->vertices, m, width, height);
    if (auto* colourNormal = dynamic_cast<const VertexListTemplate<XYZ_COL_NORM>*>(&list))
        return verticesExtent(colourNormal->vertices, m, width, height);
    return {0, 0, int32_t(width), int32_t(height)};
}

// The shader's own limit is 1.05: where the footprint is one value over the patch (no
// change of depth across it) it is held against 1.04; where it changes it is judged at some
// of the patch's points, with a wider margin for what lies between them. A footprint below
// 3 takes at most two cells each way.
constexpr double kFlatLimit = 1.04;
constexpr double kSampledLimit = 1.0;
constexpr double kFlatTwoCellLimit = 2.95;
constexpr double kSampledTwoCellLimit = 2.85;

// Whether every pixel of an image quad (one unit a texel, centred in the plane z = 0, of
// the image's size) covers fewer texels each way than the limits say (the first for a quad
// facing the screen, the second for a tilted one, judged on a grid of its points). A quad
// reaching behind the eye never qualifies.
bool quadFootprintBelow(const Render::RowMatrix& m, float width, float height, float imageWidth, float imageHeight,
    double flatLimit, double sampledLimit)
{
    const bool tilted = m.at(0, 3) != 0.0f || m.at(1, 3) != 0.0f;
    const int steps = tilted ? 16 : 0;
    const PatchDirections d{clipOf(m, 1, 0, 0, 0), clipOf(m, 0, 1, 0, 0), {1, 0}, {0, 1}};
    for (int j = 0; j <= steps; ++j)
        for (int i = 0; i <= steps; ++i) {
            const double x = tilted ? imageWidth * (double(i) / steps - 0.5) : 0.0;
            const double y = tilted ? imageHeight * (double(j) / steps - 0.5) : 0.0;
            if (!footprintBelow(clipOf(m, x, y, 0, 1), d, width, height, tilted ? sampledLimit : flatLimit))
                return false;
        }
    return true;
}

// What the textured draws' pixel constant says of an image quad's footprint (draw_flags.glsl):
// bit 0 when no pixel covers more than a texel, so the shader leaves out its footprint code;
// bit 2 when none takes more than two cells each way, so it samples them as straight code.
uint32_t quadFootprintFlags(const Render::RowMatrix& m, float width, float height, float imageWidth,
    float imageHeight)
{
    if (quadFootprintBelow(m, width, height, imageWidth, imageHeight, kFlatLimit, kSampledLimit))
        return 1u;
    return quadFootprintBelow(m, width, height, imageWidth, imageHeight, kFlatTwoCellLimit, kSampledTwoCellLimit)
        ? 4u
        : 0u;
}

// The same for a textured list of triangles or quads (a particle cloud, a mesh): each
// primitive judged at its corners, with the texture's size in texels. A quad whose halves
// need not share one mapping is judged on each of the four triangles its corners make,
// since the draw splits it along either diagonal.
template <class V, int kCorners>
bool primitivesCoverAtMostOneTexel(const Media::VertexListPrimitiveTemplate<V, kCorners>& list,
    const Render::RowMatrix& m, float width, float height, float imageWidth, float imageHeight)
{
    const auto& vertices = list.vertices;
    std::array<std::array<double, 3>, kCorners> clip;
    for (size_t q = 0; q + kCorners <= vertices.size(); q += kCorners) {
        const V* v = &vertices[q];
        for (int k = 0; k < kCorners; ++k)
            clip[size_t(k)] = clipOf(m, v[k].x, v[k].y, v[k].z, 1);
        bool flat = true;
        for (int k = 1; k < kCorners; ++k)
            flat = flat && std::abs(clip[size_t(k)][2] - clip[0][2]) <= 1e-6 * std::abs(clip[0][2]);
        bool parallelogram = kCorners == 3;
        if constexpr (kCorners == 4) {
            auto same = [](float a, float b, float c, float d) { return std::abs(a + c - b - d) <= 1e-4f; };
            parallelogram = same(v[0].x, v[1].x, v[2].x, v[3].x) && same(v[0].y, v[1].y, v[2].y, v[3].y)
                && same(v[0].z, v[1].z, v[2].z, v[3].z) && same(v[0].u * imageWidth, v[1].u * imageWidth,
                    v[2].u * imageWidth, v[3].u * imageWidth)
                && same(v[0].v * imageHeight, v[1].v * imageHeight, v[2].v * imageHeight, v[3].v * imageHeight);
        }
        // Triangle (k - 1, k, k + 1) around corner k; one does for a flat mapping.
        const int triangles = parallelogram ? 1 : kCorners;
        for (int k = 0; k < triangles; ++k) {
            const V& a = v[(k + kCorners - 1) % kCorners];
            const V& b = v[k];
            const V& c = v[(k + 1) % kCorners];
            const PatchDirections d{clipOf(m, a.x - b.x, a.y - b.y, a.z - b.z, 0),
                clipOf(m, c.x - b.x, c.y - b.y, c.z - b.z, 0),
                {(a.u - b.u) * imageWidth, (a.v - b.v) * imageHeight},
                {(c.u - b.u) * imageWidth, (c.v - b.v) * imageHeight}};
            for (int corner = 0; corner < kCorners; ++corner) {
                if (!footprintBelow(clip[size_t(corner)], d, width, height, flat ? kFlatLimit : kSampledLimit))
                    return false;
                if (flat)
                    break; // one value over the whole primitive
            }
        }
    }
    return true;
}

} // namespace

bool OutputShaderEffect::listCoversAtMostOneTexel(const Media::VertexList& list, const Render::RowMatrix& m,
    float width, float height, float imageWidth, float imageHeight)
{
    using Media::XYZ_UV, Media::XYZ_UV_NORM, Media::VertexListPrimitiveTemplate;
    if (auto* quads = dynamic_cast<const VertexListPrimitiveTemplate<XYZ_UV, 4>*>(&list))
        return primitivesCoverAtMostOneTexel(*quads, m, width, height, imageWidth, imageHeight);
    if (auto* quads = dynamic_cast<const VertexListPrimitiveTemplate<XYZ_UV_NORM, 4>*>(&list))
        return primitivesCoverAtMostOneTexel(*quads, m, width, height, imageWidth, imageHeight);
    if (auto* triangles = dynamic_cast<const VertexListPrimitiveTemplate<XYZ_UV, 3>*>(&list))
        return primitivesCoverAtMostOneTexel(*triangles, m, width, height, imageWidth, imageHeight);
    if (auto* triangles = dynamic_cast<const VertexListPrimitiveTemplate<XYZ_UV_NORM, 3>*>(&list))
        return primitivesCoverAtMostOneTexel(*triangles, m, width, height, imageWidth, imageHeight);
    return false; // coloured lists sample no texture
}

namespace {

// The textured draws' pixel constant: the footprint's bits (0 and 2), bit 1 for blend mode
// 0 and bit 3 when each pixel centre falls on a texel centre; the shaders leave out the code
// these rule out.
uint32_t drawFlags(uint32_t footprint, int32_t blendMode, bool texelAligned = false)
{
    return footprint | (blendMode == 0 ? 2u : 0u) | (texelAligned ? 8u : 0u);
}

// Where the w x h quad of an image lands when m puts its texels one to one on whole pixels
// of a width x height target, neither turned, mirrored nor cut by depth: the target pixel
// of its top-left texel. A software rasteriser then need not filter (each pixel reads the
// texel it sits on), and over a target holding nothing the draw is a copy.
std::optional<std::array<int64_t, 2>> texelAlignedOrigin(const Render::RowMatrix& m, float width, float height,
    float w, float h)
{
    constexpr double kSlack = 1e-3;
    if (m.at(0, 3) != 0.0f || m.at(1, 3) != 0.0f || m.at(0, 1) != 0.0f || m.at(1, 0) != 0.0f || !(m.at(3, 3) > 0.0f))
        return std::nullopt;
    const double clipW = m.at(3, 3);
    // Pixels per unit along x and y; the viewport puts clip +y at the top row.
    const double scaleX = 0.5 * double(width) * m.at(0, 0) / clipW;
    const double scaleY = -0.5 * double(height) * m.at(1, 1) / clipW;
    if (std::abs(scaleX - 1.0) > 1e-6 || std::abs(scaleY - 1.0) > 1e-6)
        return std::nullopt;
    for (double x : {-0.5 * w, 0.5 * w})
        for (double y : {-0.5 * h, 0.5 * h}) {
            const double depth = (x * m.at(0, 2) + y * m.at(1, 2) + m.at(3, 2)) / clipW;
            if (!(depth >= 0.0 && depth <= 1.0))
                return std::nullopt;
        }
    const double left = 0.5 * double(width) * ((-0.5 * w * m.at(0, 0) + m.at(3, 0)) / clipW + 1.0);
    const double top = 0.5 * double(height) * (1.0 - (-0.5 * h * m.at(1, 1) + m.at(3, 1)) / clipW);
    const double roundLeft = std::round(left), roundTop = std::round(top);
    if (std::abs(left - roundLeft) > kSlack || std::abs(top - roundTop) > kSlack)
        return std::nullopt;
    return std::array<int64_t, 2>{int64_t(roundLeft), int64_t(roundTop)};
}

// An opaque-blend draw of the whole image, texel aligned, onto a part of the target that
// holds nothing yet composes the image over transparent black: the image itself, so the
// part inside the target is copied instead (the tiles of a divided object side by side
// too). False when the draw is still needed.
bool copyOverNothing(Platform::GpuContext& context, Media::RenderBuffer& target, Media::ResourceBuffer& image,
    const std::array<int64_t, 2>& origin)
{
    Platform::GpuImage* destination = target.getTexture();
    if (!destination)
        return false;
    const int64_t left = std::max<int64_t>(origin[0], 0), top = std::max<int64_t>(origin[1], 0);
    const int64_t right = std::min<int64_t>(origin[0] + image.getWidth(), target.getWidth());
    const int64_t bottom = std::min<int64_t>(origin[1] + image.getHeight(), target.getHeight());
    if (left >= right || top >= bottom)
        return context.holdsOnlyClear(*destination); // nothing of it lies on the target
    if (!context.holdsOnlyClear(*destination, uint32_t(left), uint32_t(top), uint32_t(right - left),
            uint32_t(bottom - top)))
        return false;
    return context.copyRegion(*destination, uint32_t(left), uint32_t(top), *image.getTexture(),
        uint32_t(left - origin[0]), uint32_t(top - origin[1]), uint32_t(right - left), uint32_t(bottom - top));
}

// The copy of what the target held before the draw, bound as the shaders' frameBuffer.
std::unique_ptr<Media::ResourceBuffer> bindFrameCopy(Platform::GpuContext& context,
    std::unique_ptr<Media::ResourceBuffer> copy)
{
    copy->createShaderResourceView();
    context.setTexture(1, copy->getTexture());
    return copy;
}

// A picture with pixels to bind (an image of no pixels stands for "no image" under a mesh).
bool hasPixels(const Media::ResourceBuffer* image)
{
    return image && image->getWidth() > 0 && image->getHeight() > 0 && image->getTexture();
}

} // namespace

OutputShaderEffect::Services& OutputShaderEffect::services()
{
    if (!held.d3d) {
        auto& resources = Resource::ResourceService::Get();
        held.samplers = &resources.samplerStates();
        held.blends = &resources.blendStates();
        held.rasterizers = &resources.rasterizerStates();
        held.shaders = &resources.shaders();
        held.d3d = &Media::Direct3DService::Get();
    }
    return held;
}

void OutputShaderEffect::applyZoom(OutputView& view, double zoomPercent)
{
    const float zoom = float(zoomPercent) * 0.01f;
    if (zoom != 1.0f) {
        view.scaleX *= zoom;
        view.scaleY *= zoom;
        view.scaleZ *= zoom;
    }
}

void OutputShaderEffect::applyTransparencyAndBlend(OutputView& view, double transparencyPercent, int32_t blendMode)
{
    view.opacity *= 1.0f - float(transparencyPercent) * 0.01f;
    if (blendMode != 0)
        view.blendMode = std::clamp(blendMode, 0, kLastBlendMode);
}

int32_t OutputShaderEffect::objectBlendMode(int32_t mode)
{
    if (mode >= kFirstScriptBlendMode)
        mode = 0;
    return std::clamp(mode, 0, kLastBlendMode);
}

std::array<int32_t, 2> OutputShaderEffect::pixelOffset(const OutputView& state, uint32_t imageWidth,
    uint32_t imageHeight, uint32_t targetWidth, uint32_t targetHeight)
{
    const float x = (float(imageWidth) - float(targetWidth)) * 0.5f + (state.centreX - state.x);
    const float y = (float(imageHeight) - float(targetHeight)) * 0.5f + (state.centreY - state.y);
    return {int32_t(std::round(x)), int32_t(std::round(y))};
}

void OutputShaderEffect::uploadObjectConstants(const ObjectConstants& constants)
{
    auto& s = services();
    auto& buffer = s.shaders->draw3D().constant160;
    auto& context = s.d3d->context();
    auto lock = context.lock();
    buffer.update(&constants);
    context.setConstantBuffer(0, &buffer.get());
}

void OutputShaderEffect::setDrawStates(const void* sampler, bool culling, bool listPresent)
{
    auto& s = services();
    auto* chosen = static_cast<Platform::GpuSampler*>(const_cast<void*>(sampler));
    if (!chosen)
        chosen = (*s.samplers)[listPresent ? kSamplerClamp : kSamplerBorder].createResource();
    s.d3d->bindPixelSampler0(chosen);
    s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kOver].createResource(), nullptr);
    s.d3d->bindRasterizerState((*s.rasterizers)[culling ? kRasterCullBack : kRasterSolid].createResource());
}

void OutputShaderEffect::drawWithTexture(Media::ResourceBuffer* image, Media::VertexList& list)
{
    auto& context = services().d3d->context();
    auto lock = context.lock();
    if (hasPixels(image)) {
        image->createShaderResourceView();
        context.setTexture(0, image->getTexture());
    }
    list.draw();
    context.setTexture(0, nullptr);
    context.setTexture(1, nullptr);
    context.setRenderTarget(nullptr);
}

void OutputShaderEffect::bindDepthBuffers(Media::RenderBuffer& target)
{
    Media::ResourceBuffer* views[kScopeBuffers] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
        &target.getWorkBufferR32B(), nullptr, nullptr, &target.getTranslucentTiles()};
    services().d3d->setRenderBufferTargetWithUAVs(target, kScopeBuffers, views);
}

void OutputShaderEffect::unbindScopeBuffers()
{
    auto& context = services().d3d->context();
    auto lock = context.lock();
    for (uint32_t slot = 1; slot <= kScopeBuffers; ++slot)
        context.setStorageImage(slot, nullptr);
}

void OutputShaderEffect::drawObject(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer* image)
{
    auto& s = services();
    const bool camera = bool(section.cameraScope);
    Media::VertexList* list = section.mesh.get();
    const bool lit = camera && !target.lights.empty();

    const OutputView state = Render::RenderSection::getOutputView(section);
    if (!(state.opacity > 0))
        return;
    Render::RowMatrix world = section.getGroupTransform(state);
    if (camera && state.billboard != 0) {
        // Facing the camera: the object turns to lie across the camera's line of sight.
        if (state.billboard == kFaceCamera) {
            const auto& scope = *section.cameraScope;
            const glm::vec3 sight(scope.lookAt[0] - scope.eye[0], scope.lookAt[1] - scope.eye[1],
                scope.lookAt[2] - scope.eye[2]);
            world = Render::RowMatrix::lookTo(glm::vec3(0.0f), sight, glm::vec3(0, 1, 0)).inverse() * world;
        }
        // A turned object marks its handle as a point at its origin.
        section.drawn = true;
    }
    world = section.keepFixedSize(state, world);
    const Render::RowMatrix viewProjection = section.getGroupCameraTransform(state);

    const int32_t mode = objectBlendMode(state.blendMode);
    ObjectConstants constants = drawConstants(world * viewProjection, mode, state.opacity);
    if (lit) {
        writeMatrix(constants.normalWorld, world.inverse());
        constants.shine = state.glossiness;
    }

    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(constants);
    setDrawStates(state.sampler, state.culling, list != nullptr);

    // Every mode but 0 composes with what the target held before the draw.
    std::unique_ptr<Media::ResourceBuffer> copy;
    if (mode != 0)
        copy = bindFrameCopy(context, target.copyToResourceBuffer(true));
    const float w = image ? float(image->getWidth()) : 0.0f;
    const float h = image ? float(image->getHeight()) : 0.0f;
    const float targetWidth = float(target.getWidth()), targetHeight = float(target.getHeight());
    uint32_t footprint = 0;
    std::optional<std::array<int64_t, 2>> aligned;
    if (!list) {
        footprint = quadFootprintFlags(world * viewProjection, targetWidth, targetHeight, w, h);
        if (!camera && hasPixels(image) && image->getFormat() == s.d3d->PixelFormat)
            aligned = texelAlignedOrigin(world * viewProjection, targetWidth, targetHeight, w, h);
        // Filtered against the transparent border, a picture fades out over half a texel
        // past each edge. The quad reaches that far, so that a picture placed between whole
        // pixels keeps its partial edge columns and covers its own size. One on whole
        // pixels covers them exactly, and a sampler that repeats the edges has no fade.
        const bool fades = !camera && !aligned
            && (!state.sampler || state.sampler == (*s.samplers)[kSamplerBorder].createResource());
        list = Media::VertexListQuadPosUvCommon::getQuad(w, h, fades ? kFadeMargin : 0.0f);
    } else if (hasPixels(image)) {
        footprint = listCoversAtMostOneTexel(*list, world * viewProjection, targetWidth, targetHeight, w, h) ? 1u : 0u;
    }

    if (!camera) {
        if (aligned && mode == 0 && state.opacity == 1.0f && copyOverNothing(context, target, *image, *aligned))
            return;
        s.d3d->setRenderBufferTarget(target);
        list->bindShaderSet0();
        context.setPixelConstant(drawFlags(footprint, mode, aligned.has_value()));
        drawWithTexture(image, *list);
        context.setPixelConstant(0);
    } else if (!lit) {
        bindDepthBuffers(target);
        list->bindShaderSet1();
        context.setPixelConstant(drawFlags(footprint, mode));
        drawWithTexture(image, *list);
        context.setPixelConstant(0);
        // The storage views stay bound only for the draw that shares them.
        unbindScopeBuffers();
    } else {
        Media::ResourceBuffer* views[kScopeBuffers] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
            &target.getWorkBufferR32B(), &target.getWorkBufferFloatA(), &target.getWorkBufferFloatB(),
            &target.getTranslucentTiles()};
        s.d3d->setRenderBufferTargetWithUAVs(target, kScopeBuffers, views);
        list->bindShaderSet2();
        if (hasPixels(image)) {
            image->createShaderResourceView();
            context.setTexture(0, image->getTexture());
        }
        if (const auto reached = listExtent(*list, world * viewProjection, target.getWidth(), target.getHeight());
            !reached.empty())
            target.litExtents.push_back(reached);
        context.setPixelConstant(drawFlags(footprint, mode));
        list->drawWithNormals();
        context.setPixelConstant(0);
        context.setTexture(0, nullptr);
        context.setTexture(1, nullptr);
        context.setRenderTarget(nullptr);
        unbindScopeBuffers();
        // Only objects drawn plainly cast shadows, into the maps of the shadowing lights.
        if (state.blendMode == 0) {
            const size_t count = std::min(target.lights.size(), Media::RenderBuffer::kMaxLights);
            for (size_t i = 0; i < count; ++i)
                if (target.lights[i].type == kShadowingLight) {
                    const auto reached = drawShadow(target.lights[i], section, target.getShadowBuffer(i), image, *list);
                    if (target.shadowExtents.size() <= i)
                        target.shadowExtents.resize(i + 1);
                    target.shadowExtents[i].add(reached);
                }
        }
    }
}

Media::RenderBuffer::Extent OutputShaderEffect::drawShadow(const Media::LightSource& light,
    Render::RenderSection& section, Media::ResourceBuffer& shadowBuffer, Media::ResourceBuffer* image,
    Media::VertexList& list)
{
    auto& s = services();
    const OutputView state = Render::RenderSection::getOutputView(section);
    ShadowConstants constants{};
    const Render::RowMatrix toLight = section.keepFixedSize(state, section.getGroupTransform(state))
        * section.getShadowViewProjection(state, light);
    writeMatrix(constants.lightProjection, toLight.transposed());
    auto* sampler = static_cast<Platform::GpuSampler*>(const_cast<void*>(state.sampler));
    if (!sampler)
        sampler = (*s.samplers)[section.mesh ? kSamplerClamp : kSamplerBorder].createResource();

    auto& context = s.d3d->context();
    auto lock = context.lock();
    auto& buffer = s.shaders->draw3D().constant64;
    buffer.update(&constants);
    context.setConstantBuffer(1, &buffer.get());
    s.d3d->bindPixelSampler0(sampler);
    s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kCopy].createResource(), nullptr);
    s.d3d->bindRasterizerState((*s.rasterizers)[kRasterSolid].createResource());
    list.bindShaderSet3();
    if (hasPixels(image)) {
        image->createShaderResourceView();
        context.setTexture(0, image->getTexture());
    }
    // The map is written through storage only; the layer draws into a bound target, so a
    // scratch picture of the map's size stands in and gives the viewport.
    auto& scratch = s.shaders->draw3D().shadowTarget;
    if (!scratch || scratch->getWidth() != shadowBuffer.getWidth() || scratch->getHeight() != shadowBuffer.getHeight())
        scratch = std::make_unique<Media::ResourceBuffer>(shadowBuffer.getWidth(), shadowBuffer.getHeight());
    s.d3d->setRenderTarget(*scratch);
    shadowBuffer.createUnorderedAccessView();
    context.setStorageImage(0, shadowBuffer.getTexture());
    list.draw();
    context.setStorageImage(0, nullptr);
    context.setTexture(0, nullptr);
    context.setRenderTarget(nullptr);
    return listExtent(list, toLight, shadowBuffer.getWidth(), shadowBuffer.getHeight());
}

void OutputShaderEffect::drawAtPixel(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer& image)
{
    auto& s = services();
    const auto offset = pixelOffset(section.state, image.getWidth(), image.getHeight(), target.getWidth(),
        target.getHeight());
    const OutputView view = Render::RenderSection::getOutputView(section);
    const int32_t mode = std::clamp(view.blendMode, 0, kLastBlendMode);
    auto& constants = s.shaders->constant16();
    auto* over = (*s.blends)[Shader::BlendStateList::kOver].createResource();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    image.createShaderResourceView();
    if (mode != 0) {
        std::unique_ptr<Media::ResourceBuffer> copy = target.copyToResourceBuffer(true);
        copy->createShaderResourceView();
        const BlendPixelConstants c{mode, view.opacity, {offset[0], offset[1]}};
        constants.update(&c);
        context.setConstantBuffer(0, &constants.get());
        s.shaders->image(kPixelExactBlend).drawTwoInputsToRenderBuffer(target, image, *copy, over);
    } else {
        const PixelConstants c{view.opacity, {offset[0], offset[1]}, 0};
        constants.update(&c);
        s.shaders->image(kPixelExact).drawToRenderBufferWithConstants(target, image, &constants, over);
    }
}

void OutputShaderEffect::drawForScript(const OutputView& state, Media::ResourceBuffer& target,
    Media::ResourceBuffer& image, Media::VertexList* list)
{
    auto& s = services();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(drawConstants(Render::RenderSection::getObjectTransform(state)
            * Render::RenderSection::getScreenProjection(state.x, state.y, target.getWidth(), target.getHeight()),
        state.blendMode, state.opacity));
    setDrawStates(state.sampler, state.culling, list != nullptr);
    std::unique_ptr<Media::ResourceBuffer> copy;
    if (state.blendMode != 0) {
        copy = bindFrameCopy(context, target.clone());
        if (state.blendMode >= kFirstScriptBlendMode)
            s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kCopy].createResource(), nullptr);
    }
    if (!list)
        list = Media::VertexListQuadPosUvCommon::getQuad(float(image.getWidth()), float(image.getHeight()));
    s.d3d->setRenderTarget(target);
    list->bindShaderSet0();
    drawWithTexture(&image, *list);
}

void OutputShaderEffect::drawToTarget(Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& target,
    Media::ResourceBuffer& image)
{
    auto& s = services();
    const OutputView state = Render::RenderSection::getOutputView(section);
    Media::VertexList* list = section.mesh.get();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(
        drawConstants(section.getGroupTransform(state) * section.getGroupCameraTransform(state), 0, 1.0f));
    setDrawStates(section.state.sampler, false, list != nullptr);
    if (!list)
        list = Media::VertexListQuadPosUvCommon::getQuad(float(image.getWidth()), float(image.getHeight()));
    s.d3d->setRenderTarget(*target);
    list->bindShaderSet0();
    drawWithTexture(&image, *list);
}

void OutputShaderEffect::drawTransformed(const OutputView& state, Media::RenderBuffer& target,
    Media::ResourceBuffer& image, bool over)
{
    auto& s = services();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    const Render::RowMatrix transform = Render::RenderSection::getObjectTransform(state)
        * Render::RenderSection::getScreenProjection(state.x, state.y, target.getWidth(), target.getHeight());
    uploadObjectConstants(drawConstants(transform, 0, state.opacity));
    setDrawStates(state.sampler, false, false);
    if (!over)
        s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kCopy].createResource(), nullptr);
    const float w = float(image.getWidth()), h = float(image.getHeight());
    Media::VertexList* list = Media::VertexListQuadPosUvCommon::getQuad(w, h);
    s.d3d->setRenderBufferTarget(target);
    list->bindShaderSet0();
    context.setPixelConstant(
        drawFlags(quadFootprintFlags(transform, float(target.getWidth()), float(target.getHeight()), w, h), 0));
    drawWithTexture(&image, *list);
    context.setPixelConstant(0);
}

namespace {

// The lighting shader over the tiles marked in marks (one texel a tile), two triangles a
// tile; unmarked tiles collapse in the vertex shader. rays: the view rays of the frame's
// top-left, top-right, bottom-right and bottom-left corners.
void drawMarkedTiles(Media::Direct3DService& d3d, Resource::ShaderTables::Draw3D& shaders,
    Media::ResourceBuffer& marks, float width, float height, const std::array<std::array<float, 3>, 4>& rays)
{
    TileConstants c{};
    const size_t order[4] = {0, 1, 3, 2};
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 3; ++k)
            c.rays[i][k] = rays[order[i]][k];
    c.frameSize[0] = width;
    c.frameSize[1] = height;
    c.tilesAcross = int32_t(marks.getWidth());
    c.tileSide = int32_t(Media::RenderBuffer::kLightTileSide);
    static Media::ConstantBufferCommon constants(sizeof(TileConstants));
    auto& context = d3d.context();
    auto lock = context.lock();
    constants.update(&c);
    context.setConstantBuffer(1, &constants.get());
    marks.createShaderResourceView();
    context.setTexture(kTileMarksSlot, marks.getTexture());
    d3d.bindVertexShader(&shaders.lightTiles);
    context.setVertices(nullptr, 0, 0, Platform::GpuTopology::TriangleList);
    context.draw(marks.getWidth() * marks.getHeight() * 6);
    context.setTexture(kTileMarksSlot, nullptr);
    context.setConstantBuffer(1, nullptr);
}

} // namespace

void OutputShaderEffect::applyCameraLights(Render::RenderSection& section, Media::RenderBuffer& target,
    const std::array<std::array<float, 3>, 4>& rays)
{
    auto& s = services();
    // Only the pixels the lit draws reached hold a normal; the rest would be discarded. The
    // pass covers the union of their rectangles, each pixel once, its rays taken where the
    // whole frame's rays would be there (they vary linearly across the frame).
    struct Corner {
        float position[3];
        float ray[3];
        float rest[4];
    };
    static_assert(sizeof(Corner) == 40);
    const float w = float(target.getWidth()), h = float(target.getHeight());
    auto corner = [&](int32_t x, int32_t y) {
        const float s = float(x) / w, t = float(y) / h;
        Corner c{{2.0f * s - 1.0f, 1.0f - 2.0f * t, 0}, {}, {}};
        for (size_t k = 0; k < 3; ++k)
            c.ray[k] = (1.0f - s) * (1.0f - t) * rays[0][k] + s * (1.0f - t) * rays[1][k]
                + (1.0f - s) * t * rays[3][k] + s * t * rays[2][k];
        return c;
    };
    std::vector<Corner> litArea;
    for (const auto& a : disjointUnion(target.litExtents, target.getWidth(), target.getHeight()))
        for (const auto& [x, y] : {std::pair{a.left, a.top}, {a.right, a.top}, {a.left, a.bottom},
                 {a.left, a.bottom}, {a.right, a.top}, {a.right, a.bottom}})
            litArea.push_back(corner(x, y));

    const Render::RowMatrix pixelToNDC = Render::RowMatrix::scaling(2.0f / w, -2.0f / h, 1.0f)
        * Render::RowMatrix::translation(-1.0f, 1.0f, 0.0f);
    const Render::RowMatrix camera = section.cameraScope ? section.cameraScope->viewProjection : Render::RowMatrix();
    const Render::RowMatrix pixelToWorld = pixelToNDC * camera.inverse();

    // A shadow map's rows run down from the light's clip y = +1, as those of every picture
    // drawn do, while the pass reads a map at p.xy x 0.5 + 0.5: with p.y turned around it
    // finds the row its point was drawn into (else a shadow lands mirrored, towards the light).
    const Render::RowMatrix mapRowsDown = Render::RowMatrix::scaling(1.0f, -1.0f, 1.0f);
    LightingConstants constants{};
    const size_t count = std::min(target.lights.size(), Media::RenderBuffer::kMaxLights);
    float product = 1.0f;
    float ambient[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const Media::LightSource& light = target.lights[i];
        constants.source[i] = light;
        product *= light.col[3];
        if (light.type == 0)
            for (int c = 0; c < 3; ++c)
                ambient[c] += light.col[c];
        else if (light.type == kShadowingLight)
            writeMatrix(constants.projection[i],
                (pixelToWorld * section.getShadowViewProjection(section.state, light) * mapRowsDown).transposed());
    }
    // With only directional lights the ambient term is the product of their factors.
    for (int c = 0; c < 3; ++c)
        constants.ambient[c] = ambient[c] + product;
    constants.lightNum = int32_t(count);

    // One buffer serves every pass: the draw copies the constants when it is recorded.
    static Media::ConstantBufferCommon lighting(sizeof(LightingConstants));
    auto& context = s.d3d->context();
    auto lock = context.lock();
    filterShadowMaps(s.shaders->draw3D(), target, count, (*s.blends)[Shader::BlendStateList::kCopy].createResource());
    lighting.update(&constants);
    context.setConstantBuffer(0, &lighting.get());
    std::vector<uint32_t> shadowSlots;
    for (size_t i = 0; i < count && i < target.shadowBuffers.size(); ++i)
        if (Media::ResourceBuffer* shadow = target.shadowBuffers[i].get()) {
            shadow->createShaderResourceView();
            context.setTexture(uint32_t(i) + kFirstShadowSlot, shadow->getTexture());
            shadowSlots.push_back(uint32_t(i) + kFirstShadowSlot);
        }
    context.setPixelConstant(lightKinds(target, count));
    s.d3d->bindPixelSampler0((*s.samplers)[kSamplerBorderWhite].createResource());
    s.d3d->bindRasterizerState((*s.rasterizers)[kRasterSolid].createResource());
    s.d3d->bindBlendState((*s.blends)[kBlendMultiplyKeepAlpha].createResource(), nullptr);
    s.d3d->bindVertexShader(&s.shaders->draw3D().vertex[kLightingVertexShader]);
    s.d3d->bindPixelShader(&s.shaders->draw3D().pixel[kLightingPixelShader]);

    // Pass 1 lights the frame over the lit draws' rectangle; pass 2 the translucent layer
    // kept beside it, over the tiles where the draws put a surface into it (its surfaces are
    // mostly the soft edges of opaque ones, a thin part of the rectangle).
    auto pass = [&](auto bindTarget, Media::ResourceBuffer& normals, Media::ResourceBuffer& depths, auto drawn) {
        bindTarget();
        context.setTexture(0, normals.getTexture());
        context.setTexture(1, depths.getTexture());
        drawn();
        context.setTexture(1, nullptr);
        context.setTexture(0, nullptr);
        context.setRenderTarget(nullptr);
    };
    if (!litArea.empty()) {
        pass([&] { s.d3d->setRenderBufferTarget(target); }, target.getWorkBufferFloatA(), target.getWorkBufferR32A(),
            [&] {
                context.setVertices(litArea.data(), uint32_t(litArea.size()), sizeof(Corner),
                    Platform::GpuTopology::TriangleList);
                context.draw(uint32_t(litArea.size()));
            });
        Media::ResourceBuffer& marks = target.getTranslucentTiles();
        pass([&] { s.d3d->setRenderTarget(target.getWorkBuffer()); }, target.getWorkBufferFloatB(),
            target.getWorkBufferR32B(), [&] { drawMarkedTiles(*s.d3d, s.shaders->draw3D(), marks, w, h, rays); });
    }
    context.setPixelConstant(0);
    for (uint32_t slot : shadowSlots)
        context.setTexture(slot, nullptr);
}

void OutputShaderEffect::closeCameraScope(Media::RenderBuffer& target)
{
    auto& s = services();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    // Only where a draw marked the layer's tiles can it hold anything to bring in.
    Media::ResourceBuffer* views[kDepthBuffers] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
        &target.getWorkBufferR32B()};
    s.d3d->setRenderBufferTargetWithUAVs(target, kDepthBuffers, views);
    s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kOver].createResource(), nullptr);
    s.d3d->bindRasterizerState((*s.rasterizers)[kRasterSolid].createResource());
    s.d3d->bindPixelShader(&s.shaders->draw3D().pixel[kClosingPixelShader]);
    drawMarkedTiles(*s.d3d, s.shaders->draw3D(), target.getTranslucentTiles(), float(target.getWidth()),
        float(target.getHeight()), {});
    unbindScopeBuffers();
    context.setRenderTarget(nullptr);
}

} // namespace Effect
