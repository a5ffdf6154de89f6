#include <gtest/gtest.h>

#include "media/DrawTestSupport.h"
#include "media/RenderTarget.h"

namespace {

using Media::RenderTarget;

const Platform::Brush kWhite = Platform::Brush::solid({1, 1, 1, 1});

struct Window {
    Platform::Canvas image{40, 30, Platform::CanvasFormat::Bgra8};
    RenderTarget window;
    RenderTarget control;
    int presented = 0;
    Window()
    {
        window.setWindowImage(&image, [this] { ++presented; });
        control.setOwner(&window);
    }
    // One outermost pass of the window: a white band of columns left..right-1.
    void fillColumns(int32_t left, int32_t right)
    {
        RenderTarget::DrawScope scope(window, 0, 0, 40, 30, true);
        window.fillRectangle(left, 0, right, 30, kWhite);
    }
    void clear()
    {
        RenderTarget::DrawScope scope(window, 0, 0, 40, 30, true);
        window.target()->clear({0, 0, 0, 0});
    }
};

TEST(RenderTarget, NestedScopesMakeOnePassPerWindow)
{
    Window w;
    {
        RenderTarget::DrawScope outer(w.window, 0, 0, 40, 30, true);
        EXPECT_FALSE(outer.hasClip());   // the same rectangle: no clip
        {
            RenderTarget::DrawScope inner(w.control, 10, 5, 20, 15, true);
            EXPECT_TRUE(inner.hasClip());
            EXPECT_EQ(w.window.drawCount, 2);
            w.control.fillBackground(kWhite);
            w.control.fillRectangle(-100, -100, 100, 100, kWhite);   // clipped to the control
        }
        EXPECT_EQ(w.presented, 0);
        {
            RenderTarget::DrawScope relative(w.window, 0, 0, 40, 30, false);
            EXPECT_TRUE(relative.hasClip());   // relative scopes always clip
        }
    }
    EXPECT_EQ(w.presented, 1);
    EXPECT_EQ(w.window.drawCount, 0);
    EXPECT_GT(w.image.pixel(10, 5).a, 0.99f);
    EXPECT_GT(w.image.pixel(19, 14).a, 0.99f);
    EXPECT_LT(w.image.pixel(9, 5).a, 0.01f);
    EXPECT_LT(w.image.pixel(20, 14).a, 0.01f);
    EXPECT_NEAR(w.image.alphaSum(), 100.0, 0.5);
}

TEST(RenderTarget, RectanglesAlignToPixelCentresAndBackgroundIgnoresTheOrigin)
{
    Window w;
    {
        RenderTarget::DrawScope scope(w.control, 10, 10, 30, 25, true);
        w.control.drawRectangle(0, 0, 10, 10, kWhite, 1);
    }
    // A one-pixel frame of the pixels 10..19 (0.5..9.5 plus the origin).
    EXPECT_GT(w.image.pixel(10, 15).a, 0.99f);
    EXPECT_GT(w.image.pixel(19, 15).a, 0.99f);
    EXPECT_GT(w.image.pixel(15, 19).a, 0.99f);
    EXPECT_GT(w.image.pixel(10, 10).a, 0.7f);   // corners are antialiased joins
    EXPECT_LT(w.image.pixel(15, 15).a, 0.01f);
    EXPECT_LT(w.image.pixel(20, 20).a, 0.01f);
    EXPECT_LT(w.image.pixel(9, 15).a, 0.01f);
    EXPECT_NEAR(w.image.alphaSum(), 36.0, 1.5);
}

TEST(RenderTarget, TemporaryImageRestoresTheStrip)
{
    Window w;
    int32_t position[2] = {5, 0};
    w.fillColumns(5, 15);
    Media::WindowTemporaryImage strip;
    strip.pushImage(w.control, position, 0, 10, 30);
    w.clear();
    strip.popImage();
    EXPECT_GT(w.image.pixel(5, 0).a, 0.99f);
    EXPECT_GT(w.image.pixel(14, 29).a, 0.99f);
    EXPECT_LT(w.image.pixel(20, 10).a, 0.01f);
}

TEST(RenderTarget, AnEmptyStripPaintsNothingBack)
{
    // A strip saved earlier must not come back when a later push had nothing to save (a
    // control shrunk to no height): it would paint old pixels at the new place.
    Window w;
    int32_t position[2] = {5, 0};
    w.fillColumns(5, 15);
    Media::WindowTemporaryImage strip;
    strip.pushImage(w.control, position, 0, 10, 30);
    strip.popImage();
    for (int32_t height : {0, -1}) {
        position[0] = 25;
        strip.pushImage(w.control, position, 0, 10, height);
        w.clear();
        strip.popImage();
        EXPECT_LT(w.image.alphaSum(), 0.01) << height;
    }
    // A real strip afterwards works again.
    position[0] = 0;
    w.fillColumns(0, 4);
    strip.pushImage(w.control, position, 0, 4, 30);
    w.clear();
    strip.popImage();
    EXPECT_NEAR(w.image.alphaSum(), 120.0, 0.5);
}

} // namespace
