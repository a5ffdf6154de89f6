#include "media/VertexList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/VertexShader.h"

namespace Media {
namespace {

std::atomic<const VertexDrawingSets*> drawingSets{nullptr};

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalise(Vec3 v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}
template <class V>
Vec3 position(const V& v)
{
    return {v.x, v.y, v.z};
}

template <class V>
constexpr bool kHasNormal = std::is_same_v<V, XYZ_UV_NORM> || std::is_same_v<V, XYZ_COL_NORM>;

// Output records: 28 bytes (normals dropped) or 40 (normals kept or inserted). Every kind
// is its plain kind with three normal floats after the position.
void writeVertex(uint8_t* out, const float* in, bool inHasNormal, bool outWithNormal, Vec3 normal)
{
    std::memcpy(out, in, 12);
    size_t at = 12;
    if (outWithNormal) {
        const float n[3] = {normal.x, normal.y, normal.z};
        std::memcpy(out + at, inHasNormal ? in + 3 : n, 12);
        at += 12;
    }
    std::memcpy(out + at, in + (inHasNormal ? 6 : 3), 16);
}

// Per-thread scratch for the vertex records of a draw; no allocation once it is big enough.
thread_local std::vector<uint8_t> scratch;

} // namespace

void VertexList::setDrawingSets(const VertexDrawingSets* sets) { drawingSets.store(sets); }
const VertexDrawingSets* VertexList::getDrawingSets() { return drawingSets.load(); }

void VertexList::bindShaderSet(int family, int set)
{
    const auto* sets = drawingSets.load();
    if (!sets)
        return;
    auto& service = Direct3DService::Get();
    auto lock = service.context().lock();
    service.bindVertexShader(sets->vertex[family][set]);
    service.bindPixelShader(sets->pixel[family][set]);
}

template <class V>
void VertexListTemplate<V>::appendTransformed(const std::shared_ptr<VertexList>& other, const float m[16],
    float factor)
{
    auto* source = dynamic_cast<const VertexListTemplate<V>*>(other.get());
    if (!source)
        return;
    // Appending a list to itself reads a copy.
    const std::vector<V> in = source->vertices;
    // Lists grow by many small appends (one per particle): an exact reserve would copy the
    // whole list on every one of them.
    if (vertices.capacity() < vertices.size() + in.size())
        vertices.reserve(std::max(vertices.size() + in.size(), vertices.capacity() * 2));
    auto transform = [m](Vec3 p) {
        const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        return Vec3{x / w, y / w, z / w};
    };
    for (V v : in) {
        const Vec3 p = transform(position(v));
        if constexpr (kHasNormal<V>) {
            const Vec3 n = transform(position(v) + Vec3{v.nx, v.ny, v.nz}) - p;
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        if constexpr (std::is_same_v<V, XYZ_UV> || std::is_same_v<V, XYZ_UV_NORM>)
            v.alpha *= factor;
        else
            v.a *= factor;
        vertices.push_back(v);
    }
}

namespace {

template <class V, int kCorners>
void drawPrimitives(const std::vector<V>& vertices, bool withNormals)
{
    const size_t primitives = vertices.size() / kCorners;
    if (primitives == 0)
        return; // nothing whole to draw
    const uint32_t stride = withNormals ? 40 : 28;
    const bool single = kCorners == 4 && vertices.size() == 4;
    const size_t count = single ? 4 : primitives * (kCorners == 4 ? 6 : 3);
    scratch.resize(count * stride);
    uint8_t* out = scratch.data();
    for (size_t q = 0; q < primitives; ++q) {
        const V* v = &vertices[q * kCorners];
        Vec3 normal{0, 0, 0};
        // Corner orders: the strip of a single quad, or the triangles of the list.
        int order[6] = {0, 1, 2, 0, 0, 0};
        int orderCount = 3;
        if constexpr (kCorners == 4) {
            const Vec3 p0 = position(v[0]), p1 = position(v[1]), p2 = position(v[2]), p3 = position(v[3]);
            const Vec3 n1 = cross(p3 - p0, p1 - p0), n2 = cross(p2 - p3, p1 - p3);
            normal = normalise(n1 + n2);
            // Only a quad that gets its face normal here is split by it: halves that face
            // opposite ways are cut along the other diagonal, so each triangle lies on the
            // side the normal shows. Quads drawn plainly, or with normals of their own, keep
            // their first diagonal.
            const bool flipped = withNormals && !kHasNormal<V> && dot(n1, n2) < 0;
            static constexpr int strip[2][4] = {{0, 1, 3, 2}, {1, 2, 0, 3}};
            static constexpr int list[2][6] = {{0, 1, 3, 3, 1, 2}, {1, 2, 0, 0, 2, 3}};
            if (single) {
                std::copy(strip[flipped], strip[flipped] + 4, order);
                orderCount = 4;
            } else {
                std::copy(list[flipped], list[flipped] + 6, order);
                orderCount = 6;
            }
        } else
            normal = normalise(cross(position(v[2]) - position(v[0]), position(v[1]) - position(v[0])));
        for (int i = 0; i < orderCount; ++i) {
            writeVertex(out, reinterpret_cast<const float*>(&v[order[i]]), kHasNormal<V>, withNormals, normal);
            out += stride;
        }
    }
    auto& context = Direct3DService::Get().context();
    auto lock = context.lock();
    context.setVertices(scratch.data(), uint32_t(count), stride,
        single ? Platform::GpuTopology::TriangleStrip : Platform::GpuTopology::TriangleList);
    context.draw(uint32_t(count), 0);
}

std::mutex commonMutex;

} // namespace

template <class V, int kCorners>
void VertexListPrimitiveTemplate<V, kCorners>::draw()
{
    drawPrimitives<V, kCorners>(this->vertices, false);
}

template <class V, int kCorners>
void VertexListPrimitiveTemplate<V, kCorners>::drawWithNormals()
{
    drawPrimitives<V, kCorners>(this->vertices, true);
}

VertexListQuadPosUvCommon* VertexListQuadPosUvCommon::getQuad(float width, float height, float margin)
{
    static VertexListQuadPosUvCommon quad;
    std::lock_guard lock(commonMutex);
    const float hw = width * 0.5f + margin, hh = height * 0.5f + margin;
    const float u = width > 0 ? margin / width : 0.0f, v = height > 0 ? margin / height : 0.0f;
    quad.vertices = {{-hw, -hh, 0, -u, -v, 1, 0}, {hw, -hh, 0, 1 + u, -v, 1, 0}, {hw, hh, 0, 1 + u, 1 + v, 1, 0},
        {-hw, hh, 0, -u, 1 + v, 1, 0}};
    return &quad;
}

template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListPrimitiveTemplate<XYZ_UV, 4>;
template class VertexListPrimitiveTemplate<XYZ_UV_NORM, 4>;
template class VertexListPrimitiveTemplate<XYZ_COL, 4>;
template class VertexListPrimitiveTemplate<XYZ_COL_NORM, 4>;
template class VertexListPrimitiveTemplate<XYZ_UV, 3>;
template class VertexListPrimitiveTemplate<XYZ_UV_NORM, 3>;
template class VertexListPrimitiveTemplate<XYZ_COL, 3>;
template class VertexListPrimitiveTemplate<XYZ_COL_NORM, 3>;

} // namespace Media
