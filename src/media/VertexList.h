#pragma once
// Vertex lists: growable arrays of one of four vertex kinds, grouped as quads (four vertices
// each) or triangles (three each), that draw themselves with or without normals and bind the
// matching shader sets. Lists are shared by reference-counted pointers.
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace Media {

class VertexShader;
class PixelShader;

struct XYZ_UV {
    float x, y, z;
    float u, v;
    float alpha;
    float reserved;
};
struct XYZ_UV_NORM {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float alpha;
    float reserved;
};
struct XYZ_COL {
    float x, y, z;
    float r, g, b, a;
};
struct XYZ_COL_NORM {
    float x, y, z;
    float nx, ny, nz;
    float r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL) == 28
    && sizeof(XYZ_COL_NORM) == 40);

// The 3D drawing sets the lists bind: [family][set], family 0 for the UV kinds, 1 for the COL
// kinds; set 2 reads normals. The shader tables register theirs when they are loaded.
struct VertexDrawingSets {
    std::array<std::array<const VertexShader*, 4>, 2> vertex{};
    std::array<std::array<const PixelShader*, 4>, 2> pixel{};
};

class VertexList {
public:
    virtual ~VertexList() = default;
    virtual void draw() = 0;
    virtual void drawWithNormals() = 0;
    virtual void bindShaderSet0() = 0;
    virtual void bindShaderSet1() = 0;
    virtual void bindShaderSet2() = 0;
    virtual void bindShaderSet3() = 0;
    virtual std::shared_ptr<VertexList> createEmpty() const = 0;
    virtual bool isEmpty() const = 0;
    // Appends the other list's vertices, positions through the row-major matrix (row vectors,
    // with the perspective divide) and alpha times factor; nothing when the kinds differ.
    virtual void appendTransformed(const std::shared_ptr<VertexList>& other, const float matrix[16], float factor) = 0;

    static void setDrawingSets(const VertexDrawingSets* sets);
    static const VertexDrawingSets* getDrawingSets();

protected:
    // family 0 UV, 1 COL.
    static void bindShaderSet(int family, int set);
};

template <class V>
class VertexListTemplate : public VertexList {
public:
    std::vector<V> vertices;
    bool isEmpty() const override { return vertices.empty(); }
    void appendTransformed(const std::shared_ptr<VertexList>& other, const float matrix[16], float factor) override;
    void bindShaderSet0() override { bindShaderSet(kFamily, 0); }
    void bindShaderSet1() override { bindShaderSet(kFamily, 1); }
    void bindShaderSet2() override { bindShaderSet(kFamily, 2); }
    void bindShaderSet3() override { bindShaderSet(kFamily, 3); }

protected:
    static constexpr int kFamily = std::is_same_v<V, XYZ_UV> || std::is_same_v<V, XYZ_UV_NORM> ? 0 : 1;
};

// Drawing by primitive: 4 (quads) or 3 (triangles) vertices each; trailing vertices are left
// out, and a list without a whole primitive draws nothing.
template <class V, int kCorners>
class VertexListPrimitiveTemplate : public VertexListTemplate<V> {
public:
    void draw() override;
    void drawWithNormals() override;
};

template <class V>
using VertexListQuadTemplate = VertexListPrimitiveTemplate<V, 4>;
template <class V>
using VertexListTriangleTemplate = VertexListPrimitiveTemplate<V, 3>;

#define TARVOK2_VERTEX_LIST(Name, Base)                                                                     \
    class Name : public Base {                                                                             \
    public:                                                                                                \
        std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<Name>(); }      \
    };
TARVOK2_VERTEX_LIST(VertexListQuadPosUv, VertexListQuadTemplate<XYZ_UV>)
TARVOK2_VERTEX_LIST(VertexListQuadPosUvNorm, VertexListQuadTemplate<XYZ_UV_NORM>)
TARVOK2_VERTEX_LIST(VertexListQuadPosColor, VertexListQuadTemplate<XYZ_COL>)
TARVOK2_VERTEX_LIST(VertexListQuadPosColorNorm, VertexListQuadTemplate<XYZ_COL_NORM>)
TARVOK2_VERTEX_LIST(VertexListTrianglePosUv, VertexListTriangleTemplate<XYZ_UV>)
TARVOK2_VERTEX_LIST(VertexListTrianglePosUvNorm, VertexListTriangleTemplate<XYZ_UV_NORM>)
TARVOK2_VERTEX_LIST(VertexListTrianglePosColor, VertexListTriangleTemplate<XYZ_COL>)
TARVOK2_VERTEX_LIST(VertexListTrianglePosColorNorm, VertexListTriangleTemplate<XYZ_COL_NORM>)
#undef TARVOK2_VERTEX_LIST

// The quad drawn for an object without a mesh of its own: one per process.
class VertexListQuadPosUvCommon : public VertexListQuadPosUv {
public:
    VertexListQuadPosUvCommon() { vertices.resize(4, XYZ_UV{}); }
    // Fills the quad for a picture of the size, centred on the origin, and returns it.
    // margin: how far, in texels, the quad reaches past each edge of the picture, its
    // texture coordinates running on past 0 and 1 at the same rate.
    static VertexListQuadPosUvCommon* getQuad(float width, float height, float margin = 0.0f);
    std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<VertexListQuadPosUv>(); }
};

} // namespace Media
