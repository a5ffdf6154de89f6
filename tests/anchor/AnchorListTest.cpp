// The handle list: what each add operation keeps of its points, and where the projected
// handles sit and can be hit on the preview control.
#include <gtest/gtest.h>

#include <cmath>

#include "AnchorTestSupport.h"

namespace {

using namespace AnchorTest;
using Anchor::AnchorList;

// Object space as the normalised frame, with depth c + a x + b y (w stays 1).
Anchor::Matrix4 depth(float c, float a = 0, float b = 0)
{
    // Points are row vectors multiplied by the matrix, so elements 2, 6 and 14 feed z from x, y
    // and the constant. Clearing element 10 drops the object's own z, and w stays 1, so a point is
    // in front of the camera while z is below 1.
    Anchor::Matrix4 m = identity();
    m[2] = a;
    m[6] = b;
    m[10] = 0;
    m[14] = c;
    return m;
}

TEST(AnchorListTest, RectanglesAreCutAlongTheCameraPlane)
{
    struct Case {
        const char* what;
        Anchor::Matrix4 transform;
        size_t points; // 0: nothing added
        size_t snaps;  // corners at the centre's depth
    };
    // The corners sit at x and y of -1 and 1. With 0.75 + 0.5 y the top edge has depth 1.25 and is
    // cut at y = 0.5, leaving four points. With 0.75 + 0.3 x + 0.3 y only the corner (1, 1) is
    // behind, at 1.35; the three others and two cut points make five. With 1.1 only (-1, -1) is in
    // front, at 0.5, and two cut points complete a triangle.
    const Case cases[] = {
        {"in front", depth(0.5f), 4, 4},
        {"behind", depth(2.0f), 0, 0},
        {"upper half behind", depth(0.75f, 0, 0.5f), 4, 0},
        {"one corner behind", depth(0.75f, 0.3f, 0.3f), 5, 2},
        {"one corner in front", depth(1.1f, 0.3f, 0.3f), 3, 2},
    };
    for (const Case& c : cases) {
        AnchorList list;
        // The add returns a reference even when it adds nothing, so the size of the list, not the
        // return value, tells whether the rectangle was kept.
        Anchor::AnchorItem& item = list.addRectangle(nullptr, nullptr, 7, 2, 2, c.transform, Anchor::Flag::kSnapTarget);
        ASSERT_EQ(list.items.size(), c.points ? 1u : 0u) << c.what;
        if (!c.points) {
            item.flags = 0; // the scratch item takes writes
            continue;
        }
        EXPECT_EQ(list.items[0].points.size(), c.points) << c.what;
        EXPECT_EQ(list.items[0].kind, Anchor::kPolygon);
        EXPECT_TRUE(list.items[0].flags & Anchor::Flag::kProjected);
        // Snap points are counted apart from the cut outline: in the last case the two corners at
        // the centre's depth of 1.1 still count, though the outline has only three points.
        EXPECT_EQ(list.items[0].snapPoints.size(), c.snaps) << c.what;
    }
}

TEST(AnchorListTest, AnEdgeOnRectangleIsGrabbedAsABoxSixteenPixelsWide)
{
    AnchorList list;
    Anchor::Matrix4 edgeOn = depth(0.5f);
    edgeOn[0] = 0; // x collapses: a vertical line on screen
    list.addRectangle(nullptr, nullptr, 0, 2, 1, edgeOn, 0);
    ASSERT_EQ(list.items.size(), 1u);
    Anchor::AnchorItem& item = list.items[0];
    // The arguments are the picture's centre and half sizes; the half height is negative because y
    // grows downwards on screen. The height of 1 reaches from -0.5 to 0.5, so 50 to 150 in pixels.
    item.toScreen(100, 100, 100, -100);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& p : item.screenPoints) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    EXPECT_NEAR(right - left, 16.0f, 1e-3f);
    EXPECT_NEAR(bottom - top, 100.0f, 1e-3f);
    // The box reaches 8 pixels to each side of the line at x 100, from 92 to 108, so 107 is a hit
    // and 109 a miss.
    EXPECT_TRUE(item.hitTest(107, 100));
    EXPECT_FALSE(item.hitTest(109, 100));
    EXPECT_GT(item.extent, 0.0f);
}

TEST(AnchorListTest, LinesPolylinesAndMarkersKeepOnlyWhatIsInFront)
{
    AnchorList list;
    list.addLine(visible(0.1f, 0.1f), visible(0.1f, 0.1f), nullptr, nullptr, 0, {0, 0, 0}, identity(), 0x100004);
    EXPECT_TRUE(list.items.empty()) << "start and end at one point";
    list.addLine(visible(0.1f, 0.1f), behind(0.3f, 0.1f), nullptr, nullptr, 0, {0, 0, 0}, identity(), 0x100004);
    EXPECT_TRUE(list.items.empty()) << "end behind the camera";

    // Cut at every point behind the camera; a run of one point is no line.
    const Anchor::Vector4 path[] = {visible(0, 0), visible(0.1f, 0), behind(0.2f, 0), visible(0.3f, 0), behind(0.4f, 0),
        visible(0.5f, 0), visible(0.6f, 0), visible(0.7f, 0)};
    int owner = 0;
    // The eight points fall into runs of two, one and three visible points; the middle run is
    // dropped, which leaves two items.
    list.addPolyline(&owner, path, std::nullopt);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].points.size(), 2u);
    EXPECT_EQ(list.items[1].points.size(), 3u);
    EXPECT_EQ(list.items[0].kind, Anchor::kPathLine);
    EXPECT_EQ(list.items[0].owner, &owner);
    EXPECT_FALSE(list.items[0].effect);

    // Of these four calls only the two visible markers add an item, so the count goes from 2 to 4.
    // The optional vector decides the kind: with it the item is a marker, without it a cross.
    list.addMarker(&owner, behind(0, 0), std::nullopt);
    list.addMarker(&owner, visible(0, 0), Anchor::Vector4{1, 0, 0, 1});
    list.addMarker(&owner, visible(0, 0), std::nullopt);
    list.addLabel(&owner, behind(0, 0));
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[2].kind, Anchor::kMarker);
    EXPECT_EQ(list.items[3].kind, Anchor::kCross);
    list.clear();
    EXPECT_TRUE(list.items.empty());
}

TEST(AnchorListTest, AnArrowKeepsItsPixelLengthWhenThePreviewZooms)
{
    AnchorList list;
    list.addLine(visible(0, 0), visible(0.5f, 0.5f), nullptr, nullptr, 0, {0, 0, 0}, identity(), 0x100004);
    ASSERT_EQ(list.items.size(), 1u);
    Anchor::AnchorItem& arrow = list.items[0];
    ASSERT_EQ(arrow.points.size(), 3u);
    float lengths[2];
    // The same item is projected twice, at half sizes of 100 and 400. The line itself grows from
    // 50 to 200 pixels along each axis, so a length that scaled with the picture would come out
    // four times as long the second time.
    for (int zoom = 0; zoom < 2; ++zoom) {
        const float half = zoom ? 400.0f : 100.0f;
        arrow.toScreen(500, 500, half, -half);
        lengths[zoom] = std::hypot(arrow.screenPoints[1].x - arrow.screenPoints[0].x,
            arrow.screenPoints[1].y - arrow.screenPoints[0].y);
        // payloadA[0] is the factor that brings the projected distance between points 0 and 1 to
        // 40 pixels, so it has to fit the projection made just before.
        EXPECT_NEAR(arrow.payloadA[0] * lengths[zoom], 40.0f, 1e-3f);
    }
    EXPECT_NEAR(lengths[0], lengths[1], 1e-4f);
}

TEST(AnchorListTest, ABoxGivesFourCornersPushedApartWhenSmallOnScreen)
{
    AnchorList list;
    list.addBox(nullptr, nullptr, 3, 2, 2, {1, 2, 3}, {4, 5, 6, 7}, identity(), depth(0.5f), identity(), 0x200000);
    ASSERT_EQ(list.items.size(), 4u);
    // The corners come out in a fixed order, each with its own set of flags; the flags given to
    // addBox must be present on all four.
    const uint32_t bits[] = {0x2080a0, 0x2080c0, 0x208120, 0x208140};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.items[i].flags, bits[i] | 0x200000u);
        // Each corner carries the box's values: the four-part vector ends up in payloadB and the
        // three-part one in payloadC.
        EXPECT_EQ(list.items[i].payloadB[3], 7.0f);
        EXPECT_EQ(list.items[i].payloadC.data[2], 3.0f);
    }
    // P0 (-1, -1) is diagonal to P2 (1, 1).
    EXPECT_EQ(list.items[0].payloadA[0], 1.0f);
    EXPECT_EQ(list.items[0].payloadA[1], 1.0f);
    // Neighbours 8 pixels away push the corner 4 pixels off each.
    Anchor::AnchorItem& corner = list.items[0];
    // At a half size of 4 the corner (-1, -1) lands at (-4, 4), its neighbours at (4, 4) and (-4,
    // -4). The push of 4 pixels away from each gives (-8, 8).
    corner.toScreen(0, 0, 4, -4);
    EXPECT_NEAR(corner.screenPoints[0].x, -8.0f, 1e-4f);
    EXPECT_NEAR(corner.screenPoints[0].y, 8.0f, 1e-4f);
}

TEST(AnchorListTest, ButtonsStackFromThePicturesTopRightInsideTheControl)
{
    FakeHost host;
    Anchor::AnchorControl control(host);
    auto list = std::make_unique<AnchorList>();
    auto effect = std::make_shared<RecordingEffect>();
    list->addButton(nullptr, effect, Anchor::Code::kClippingView, 3);
    list->addButton(nullptr, effect, Anchor::Code::kCameraViewMode, 1);
    // The control owns the list from here on, so the items are reached through
    // control.anchorList().
    control.setAnchorList(std::move(list));
    struct Case {
        float left, top, right, bottom, width;
        float x0, y0;
    };
    // A button is 32 pixels wide and ends at the picture's right edge or the control's, whichever
    // comes first: 300 - 32 = 268, and 400 - 32 = 368 where the picture reaches 500. A picture top
    // above the control counts as 0.
    const Case cases[] = {
        {0, 20, 300, 200, 400, 268, 20},   // picture inside the control
        {-100, -10, 500, 300, 400, 368, 0}, // picture wider and higher than the control
    };
    for (const Case& c : cases) {
        // Setting the rectangle projects the list already held again, so the second case needs no
        // new list.
        control.setPictureRect(c.left, c.top, c.right, c.bottom, c.width);
        const auto& items = control.anchorList().items;
        EXPECT_EQ(items[0].screenPoints[0].x, c.x0);
        EXPECT_EQ(items[0].screenPoints[0].y, c.y0);
        EXPECT_EQ(items[1].screenPoints[0].y, c.y0 + 32);
        EXPECT_EQ(items[1].screenPoints[1].x, c.x0 + 32);
        // 40 pixels below the top is past the first button's 32, so the second one must be found.
        EXPECT_EQ(control.hitTest(c.x0 + 16, c.y0 + 40), &items[1]);
    }
    Anchor::AnchorItem bad;
    bad.image = 5;
    EXPECT_THROW(bad.getImageBitmap(), std::runtime_error);
}

} // namespace
