/*
 * Checks vertex lists from shader input layout to drawn pixels, and the CPU-side appending of
 * transformed vertices. The fixture installs a shared table of shaders that the lists draw with
 * and removes it after each test. Drawing cases render into an 8 x 8 target and read it back,
 * while the quad and append cases look at the vertex data directly.
 */
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "media/PixelShader.h"
#include "media/VertexList.h"
#include "media/VertexShader.h"

namespace {

using GpuTest::Pixel;

class VertexListTest : public GpuTest::Fixture {
protected:
    // The base fixture is set up first and torn down last, so it is there for the whole time the
    // shaders are in use.
    void SetUp() override
    {
        Fixture::SetUp();
        vertexShader.loadEmbedded("test_mesh.vert");
        pixelShader.loadEmbedded("test_mesh.frag");
        for (int set = 0; set < 4; ++set) {
            sets.vertex[1][set] = &vertexShader;
            sets.pixel[1][set] = &pixelShader;
        }
        // The lists reach the shaders through this static pointer to a fixture member. TearDown
        // has to reset it, or it would dangle into the next test.
        Media::VertexList::setDrawingSets(&sets);
    }
    void TearDown() override
    {
        Media::VertexList::setDrawingSets(nullptr);
        Fixture::TearDown();
    }

    // Draws the list into a transparent 8 x 8 target and reads it back.
    std::vector<Pixel> drawn(Media::VertexList& list)
    {
        // Starts fully transparent, so a pixel that no primitive touched reads back as all zeros.
        auto target = makeBuffer(8, 8, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
        auto& s = service();
        // Held until the function returns, so binding, drawing and reading back run as one unit.
        auto lock = s.context().lock();
        s.setRenderTarget(*target);
        s.bindBlendState(nullptr, nullptr);
        list.bindShaderSet0();
        list.draw();
        // Done before reading, so the target is no longer bound for output when its pixels are
        // fetched.
        s.unbindRenderTarget();
        return readPixels(*target);
    }

    // Positions are used as clip coordinates from -1 to 1. The colour channels differ from each
    // other, so a swapped channel order would show in the pixels.
    static Media::XYZ_COL corner(float x, float y) { return {x, y, 0, 1, 0.5f, 0.25f, 1}; }

    Media::VertexShader vertexShader;
    Media::PixelShader pixelShader;
    Media::VertexDrawingSets sets;
};

TEST_F(VertexListTest, InputLayoutsFollowTheShaderSignature)
{
    const auto& attributes = vertexShader.getInputLayout().attributes;
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].format, Platform::GpuFormat::kRGB32F);
    EXPECT_EQ(attributes[1].format, Platform::GpuFormat::kRGBA32F);
    // The colour follows a position of three 4-byte floats: 3 x 4 = 12.
    EXPECT_EQ(attributes[1].offset, 12u);

    struct Case {
        const char* semantic;
        uint32_t components;
        Platform::GpuComponentType type;
        int format;
    };
    using T = Platform::GpuComponentType;
    // POSITION and NORMAL give three floats even when the shader declares four components, whereas
    // the other float and integer inputs follow their component count. A type that is neither
    // float nor integer maps to kUnknown.
    const Case cases[] = {{"POSITION", 4, T::Float, Platform::GpuFormat::kRGB32F},
        {"NORMAL", 4, T::Float, Platform::GpuFormat::kRGB32F},
        {"TEXCOORD", 4, T::Float, Platform::GpuFormat::kRGBA32F}, {"COLOR", 1, T::Float, Platform::GpuFormat::kR32F},
        {"TEXUV", 2, T::Int, Platform::GpuFormat::kRG32S}, {"BLEND", 3, T::Uint, Platform::GpuFormat::kRGB32U},
        {"OTHER", 2, T::Other, Platform::GpuFormat::kUnknown}};
    for (const auto& c : cases) {
        Platform::GpuShaderInput input;
        input.semantic = c.semantic;
        input.components = c.components;
        input.type = c.type;
        EXPECT_EQ(Media::VertexShader::elementFormat(input), c.format) << c.semantic;
    }
}

TEST_F(VertexListTest, QuadsAndTrianglesDrawWhereTheirVerticesLieAndPartialPrimitivesDrawNothing)
{
    // The left half as one quad (the shared strip path).
    Media::VertexListQuadPosColor quad;
    quad.vertices = {corner(-1, 1), corner(0, 1), corner(0, -1), corner(-1, -1)};
    auto pixels = drawn(quad);
    // The index modulo 8 is the column. The quad spans x from -1 to 0, which is columns 0 to 3.
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_TRUE(near(pixels[i], i % 8 < 4 ? Pixel{1, 0.5f, 0.25f, 1} : Pixel{0, 0, 0, 0})) << i;

    // Six vertices: one quad as a triangle list, two trailing vertices left out.
    quad.vertices.push_back(corner(0, 1));
    quad.vertices.push_back(corner(1, 1));
    pixels = drawn(quad);
    // Pixel 0 lies in the complete quad. Pixel 7, at the right end of the same row, would show ink
    // if the two extra vertices were drawn.
    EXPECT_TRUE(near(pixels[0], {1, 0.5f, 0.25f, 1}));
    EXPECT_TRUE(near(pixels[7], {0, 0, 0, 0}));

    // Two triangles over the top half: +y is up, the first row is the top one.
    Media::VertexListTrianglePosColor triangle;
    triangle.vertices = {corner(-1, 1), corner(1, 1), corner(1, 0), corner(-1, 1), corner(1, 0), corner(-1, 0)};
    pixels = drawn(triangle);
    EXPECT_TRUE(near(pixels[0], {1, 0.5f, 0.25f, 1}));
    // Index 56 is the first pixel of the bottom row, which the triangles over the top half must
    // leave empty.
    EXPECT_TRUE(near(pixels[7 * 8], {0, 0, 0, 0}));

    Media::VertexListQuadPosColor partial;
    partial.vertices = {corner(-1, 1), corner(1, 1), corner(1, -1)};
    Media::VertexListTrianglePosColor tooShort;
    tooShort.vertices = {corner(-1, 1), corner(1, 1)};
    // Three vertices are one short of a quad and two are one short of a triangle, so the target
    // must stay transparent.
    for (Media::VertexList* list : {static_cast<Media::VertexList*>(&partial), static_cast<Media::VertexList*>(&tooShort)})
        for (const auto& p : drawn(*list))
            EXPECT_TRUE(near(p, {0, 0, 0, 0}));
}

TEST_F(VertexListTest, TheCommonQuadIsCentredOnTheOrigin)
{
    auto* quad = Media::VertexListQuadPosUvCommon::getQuad(100, 50);
    ASSERT_EQ(quad->vertices.size(), 4u);
    // Each row is x, y, u, v. A size of 100 x 50 gives half extents of 50 and 25, and v grows
    // together with y.
    const float expected[4][4] = {{-50, -25, 0, 0}, {50, -25, 1, 0}, {50, 25, 1, 1}, {-50, 25, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const auto& v = quad->vertices[i];
        EXPECT_EQ(v.x, expected[i][0]);
        EXPECT_EQ(v.y, expected[i][1]);
        EXPECT_EQ(v.z, 0);
        EXPECT_EQ(v.u, expected[i][2]);
        EXPECT_EQ(v.v, expected[i][3]);
        EXPECT_EQ(v.alpha, 1);
    }
}

TEST_F(VertexListTest, AppendingTransformsPositionsNormalsAndAlpha)
{
    // Translation by (1, 2, 3) with w = 2 everywhere: positions are divided by 2 afterwards.
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 2};
    auto triangles = std::make_shared<Media::VertexListTrianglePosUvNorm>();
    triangles->vertices = {{1, 1, 1, 0, 0, 1, 0.5f, 0.25f, 0.8f, 0}};
    Media::VertexListQuadPosUvNorm quad;
    // A triangle list can be appended to a quad list because both hold the same kind of vertex.
    quad.appendTransformed(triangles, matrix, 0.5f);
    ASSERT_EQ(quad.vertices.size(), 1u);
    const auto& v = quad.vertices[0];
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 4);
    // The matrix doubles the normal's direction, but it must come out with length 1 and without
    // the translation.
    EXPECT_FLOAT_EQ(v.nz, 1);
    EXPECT_FLOAT_EQ(v.nx, 0);
    EXPECT_FLOAT_EQ(v.u, 0.5f);
    // The vertex alpha is multiplied by the one passed in: 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(v.alpha, 0.4f);

    // Another vertex kind is not appended.
    auto colours = std::make_shared<Media::VertexListTrianglePosColor>();
    colours->vertices = {corner(0, 0)};
    quad.appendTransformed(colours, matrix, 1.0f);
    EXPECT_EQ(quad.vertices.size(), 1u);
    EXPECT_TRUE(quad.createEmpty()->isEmpty());
}

TEST_F(VertexListTest, ManySmallAppendsMoveTheListOnlyAFewTimes)
{
    // A frame of particles appends one quad at a time; the list must grow geometrically.
    auto one = std::make_shared<Media::VertexListQuadPosUv>();
    one->vertices.resize(4, Media::XYZ_UV{0, 0, 0, 0, 0, 1, 0});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Media::VertexListQuadPosUv list;
    int moves = 0;
    const void* storage = nullptr;
    for (int i = 0; i < 10000; ++i) {
        list.appendTransformed(one, identity, 1.0f);
        // A changed data pointer means the storage was reallocated. The first append also counts,
        // since the stored pointer starts as null.
        moves += list.vertices.data() != storage;
        storage = list.vertices.data();
    }
    EXPECT_EQ(list.vertices.size(), 40000u);
    // Doubling from 4 to 40000 vertices takes about 14 moves and growth by half about 23.
    // Reserving just enough on each append could move the list thousands of times.
    EXPECT_LT(moves, 40);
}

} // namespace
