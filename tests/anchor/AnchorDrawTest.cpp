// What the preview shows of its handles: the brush each gets, which are left out, and
// the hovered one drawn again on top.
#include <gtest/gtest.h>

#include "AnchorTestSupport.h"
#include "anchor/AnchorDraw.h"
#include "platform/draw/Canvas.h"

namespace {

using namespace AnchorTest;

// Every style colour its own red level, so a pixel tells which brush drew it.
Platform::DrawColor colourOf(std::string_view key)
{
    static const std::pair<std::string_view, float> kColours[] = {{"Anchor", 0.2f}, {"AnchorEdge", 0.1f},
        {"AnchorHover", 0.6f}, {"AnchorSelect", 0.8f}, {"AnchorIn", 0.4f}, {"AnchorOut", 0.5f}, {"AnchorLine", 0.3f}};
    for (const auto& [name, red] : kColours)
        if (name == key)
            return {red, 0, 0, 1};
    return {0, 0, 1, 1};
}

Anchor::Matrix4 front()
{
    Anchor::Matrix4 m = identity();
    m[10] = 0;
    m[14] = 0.5f;
    return m;
}

TEST(AnchorDrawTest, HandlesTakeTheirBrushesHiddenOnesStayOffAndTheHoverIsOnTop)
{
    FakeHost host;
    Anchor::AnchorControl control(host);
    auto list = std::make_unique<Anchor::AnchorList>();
    auto effect = std::make_shared<RecordingEffect>();
    auto object = std::make_shared<Edit::Object>();
    // Pixel centres: (50, 100) key point 1 (dashed), (150, 100) hidden unless selected, (100, 40) hovered.
    list->addPoint<Anchor::kPoint10>(object, effect, 1, {-0.5f, 0, 0}, front(), 0);
    list->addPoint<Anchor::kPoint10>(object, effect, Anchor::Code::kWholeObject, {0.5f, 0, 0}, front(),
        Anchor::Flag::kHiddenUnlessSelected | Anchor::Flag::kObjectHandle);
    list->addPoint<Anchor::kPoint10>(object, effect, 2, {0, 0.6f, 0}, front(), 0);
    list->addLabel(effect.get(), {-0.5f, -0.5f, 0.5f, 1}); // a path point at (50, 150)
    control.setPictureRect(0, 0, 200, 200, 200);
    control.setAnchorList(std::move(list));
    control.onMouseMove(100, 40);
    ASSERT_TRUE(control.hovered());

    Platform::Canvas canvas(200, 200, Platform::CanvasFormat::Bgra8);
    canvas.clear({0, 0, 0, 1});
    Anchor::AnchorDrawState state;
    state.brush = [](std::string_view key) { return Platform::Brush::solid(colourOf(key)); };
    state.shownSection = 2;
    {
        Platform::Painter painter(canvas);
        Anchor::AnchorDraw::drawAnchors(control, painter, state);
    }
    const auto red = [&](int x, int y) { return canvas.pixel(x, y).r; };
    EXPECT_NEAR(red(50, 150), 0.2f, 0.02f) << "a path point in \"Anchor\"";
    EXPECT_NEAR(red(160, 100), 0.0f, 0.02f) << "hidden while its object is not selected";
    EXPECT_NEAR(red(110, 40), 0.6f, 0.02f) << "the hovered handle in \"AnchorHover\"";

    // Selected, the object handle shows in "AnchorSelect".
    object->selected = true;
    canvas.clear({0, 0, 0, 1});
    {
        Platform::Painter painter(canvas);
        Anchor::AnchorDraw::drawAnchors(control, painter, state);
    }
    EXPECT_NEAR(red(160, 100), 0.8f, 0.02f);
    EXPECT_EQ(Anchor::AnchorDraw::getItemBrush(control.anchorList().items[2], state), "Anchor")
        << "kind 7 keeps the plain colour";
}

} // namespace
