/*
 * Checks what the script drawing functions ask for, without rendering it. A hook set through
 * setDrawForScript receives each request and records the view state, the target and a copy of the
 * vertices. The tests then compare these records with the arguments they passed and with the
 * section's state. The hook is global and captures the fixture, so it is removed before the
 * fixture goes away.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "ScriptBufferTestHost.h"
#include "effect/OutputView.h"
#include "media/VertexList.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptDraw.h"

namespace {

using GpuTest::Pixel;
namespace Draw = Plugin::ScriptDraw;

// What the object's output was asked to draw into the drawing target.
struct Drawn {
    Effect::OutputView state;
    // Kept for comparing addresses; the record does not own the buffer.
    Media::ResourceBuffer* target = nullptr;
    uint32_t imageWidth = 0;
    // Null when the draw came without a vertex list. Type information lives as long as the
    // program, so the pointer outlasts the list it was taken from.
    const std::type_info* kind = nullptr;
    std::vector<Media::XYZ_UV> uv;   // the vertices of a textured list
    std::vector<Media::XYZ_COL> col; // of a coloured one
};

class ScriptDrawTest : public ScriptTest::Fixture {
protected:
    void SetUp() override
    {
        ScriptTest::Fixture::SetUp();
        Draw::setDrawForScript([this](Render::RenderSection&, const Effect::OutputView& state,
                                   Media::ResourceBuffer& target, Media::ResourceBuffer& image, Media::VertexList* list) {
            Drawn drawn{state, &target, image.getWidth(), nullptr, {}, {}};
            if (list) {
                drawn.kind = &typeid(*list);
                if (auto* uv = dynamic_cast<Media::VertexListTemplate<Media::XYZ_UV>*>(list))
                    drawn.uv = uv->vertices;
                if (auto* col = dynamic_cast<Media::VertexListTemplate<Media::XYZ_COL>*>(list))
                    drawn.col = col->vertices;
                // A draw with a list is recorded in both vectors. This copy has to come before the
                // move into calls, which empties the vertices.
                lists.push_back(drawn);
            }
            calls.push_back(std::move(drawn));
        });
        host->object = makeBuffer(40, 20, [](uint32_t, uint32_t) { return Pixel{1, 1, 1, 1}; });
        // With a drawing target set, draws go into this 100 x 50 buffer. The 40 x 20 object is the
        // image drawn, and its size is what texture positions in pixels are divided by.
        host->target = Plugin::getOrCreateCacheEntry(host->resources, "tempbuffer", 100, 50);
    }
    void TearDown() override
    {
        Draw::setDrawForScript({});
        ScriptTest::Fixture::TearDown();
    }
    std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Plugin::ScriptUsageError& e) {
            return e.what();
        }
        return "no error";
    }
    std::vector<Drawn> calls;
    std::vector<Drawn> lists;
};

TEST_F(ScriptDrawTest, DrawingIntoTheTargetPlacesTheImageByTheScriptsOwnStateAndLeavesTheObjectToBeDrawn)
{
    host->section.state.blendMode = 3;
    Draw::draw(*host, {10, 20, 0, 2, 0.5f, 0, 0, 90});
    ASSERT_EQ(calls.size(), 1u);
    const auto& state = calls[0].state;
    EXPECT_EQ(calls[0].target, host->target.get());
    EXPECT_EQ(calls[0].imageWidth, 40u);
    EXPECT_EQ(state.x, 10);
    EXPECT_EQ(state.scaleY, 2);
    EXPECT_EQ(state.opacity, 0.5f);
    EXPECT_EQ(state.rotationZ, 90);
    // The blend mode is not an argument of draw: it comes from the section's state set above.
    EXPECT_EQ(state.blendMode, 3);
    EXPECT_EQ(state.glossiness, 0.7f);
    // Drawing into a separate target must not mark the object as drawn.
    EXPECT_FALSE(host->drawn);

    // No picture: nothing is drawn.
    host->object = makeBuffer(0, 0, {});
    Draw::draw(*host, {});
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ScriptDrawTest, TheDirectFormDrawsAQuadOfItsOwnWithTextureCoordinatesClampedIntoTheImage)
{
    const std::array<float, 12> corners{0, 0, 0, 40, 0, 0, 40, 20, 0, 0, 20, 0};
    Draw::drawQuad(*host, corners, std::nullopt, 1);
    // Texture positions are pixels of the 40 x 20 image. -10 / 40 is below 0 and becomes 0, 80 /
    // 40 = 2 becomes 1, (20, 10) gives (0.5, 0.5), and 30 / 20 = 1.5 becomes 1.
    Draw::drawQuad(*host, corners, std::array<float, 8>{-10, 0, 80, 0, 20, 10, 0, 30}, 0.25f);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(*lists[0].kind, typeid(Media::VertexListQuadPosUv)); // not the process-wide quad
    const auto& v = lists[1].uv;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(std::make_pair(v[0].u, v[0].v), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(std::make_pair(v[1].u, v[1].v), std::make_pair(1.0f, 0.0f));
    EXPECT_EQ(std::make_pair(v[2].u, v[2].v), std::make_pair(0.5f, 0.5f));
    EXPECT_EQ(std::make_pair(v[3].u, v[3].v), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(calls[1].state.opacity, 0.25f);
}

TEST_F(ScriptDrawTest, TablesChooseTheirListByEntryLengthAndRefuseBadShapes)
{
    const std::vector<double> vertex5{1, 2, 3, 0.5, 0.25};
    // Five numbers are one vertex, a position and a texture position, so six entries at three per
    // shape make two triangles.
    Draw::drawPolygons(*host, std::vector<std::vector<double>>(6, vertex5), 3, 1);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(*lists[0].kind, typeid(Media::VertexListTrianglePosUv));
    EXPECT_EQ(lists[0].uv.size(), 6u);

    // Quad entries: texture positions in pixels, divided by the image size and not clamped.
    std::vector<double> quad20(12, 0.0);
    for (double uv : {0.0, 0.0, 80.0, 0.0, 80.0, 20.0, 0.0, 20.0})
        quad20.push_back(uv);
    Draw::drawPolygons(*host, {quad20}, 4, 1);
    // An entry of 20 numbers is a whole quad: 12 for the four corners, then 8 for their texture
    // positions. The second corner has 80 / 40 = 2, which drawQuad would have cut to 1.
    EXPECT_EQ(lists[1].uv[1].u, 2.0f);

    // Coloured quads draw without any object image.
    host->object.reset();
    // 28 numbers are four vertices of seven each, a position and a colour, so the two entries
    // below give 8 vertices.
    std::vector<double> quad28(28, 0.5);
    Draw::drawPolygons(*host, {quad28, quad28}, 4, 1);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(*lists[2].kind, typeid(Media::VertexListQuadPosColor));
    EXPECT_EQ(lists[2].col.size(), 8u);
    Draw::drawPolygons(*host, {quad20}, 4, 1); // textured without an image: nothing
    EXPECT_EQ(lists.size(), 3u);

    // An image is put back so that the textured calls below are not skipped for want of one before
    // their shape is checked.
    host->object = makeBuffer(4, 4, [](uint32_t, uint32_t) { return Pixel{1, 1, 1, 1}; });
    // Six single-vertex entries do not divide into quads of four: one quad would leave two over.
    EXPECT_EQ(errorOf([&] { Draw::drawPolygons(*host, std::vector<std::vector<double>>(6, vertex5), 4, 1); }),
        "invalid vertex num (6/4)");
    EXPECT_EQ(errorOf([&] { Draw::drawPolygons(*host, {std::vector<double>(6, 0.0)}, 4, 1); }),
        "invalid number of argument");
    // Both lengths are valid alone, but entries of one table may not mix them.
    EXPECT_EQ(errorOf([&] { Draw::drawPolygons(*host, {quad28, quad20}, 4, 1); }), "invalid number of argument");
    // The count is unchanged, so a refused table draws nothing, not even the valid entry before
    // the bad one.
    EXPECT_EQ(lists.size(), 3u);
}

} // namespace
