#pragma once
// The hue ring with the saturation/value square inside it. Ring and square are rendered on
// the CPU into one image, again only when the hue or the size changed; a drag on either is
// one undo step of the colour window.
#include <QImage>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/draw/Canvas.h"
#include "window/WindowControl.h"

namespace Component {

class EffectColorSettingComponent;

// Where ring and square lie in a control of a given size (all integers, in pixels).
struct ColorCircleGeometry {
    int32_t d = 0;    // diameter of the ring and side of the image; 0: nothing drawn
    int32_t ring = 0; // ring width
    int32_t sq = 0;   // side of the square
    int32_t off = 0;  // offset of the square inside the image
    int32_t ox = 0, oy = 0;

    enum Part : int32_t { kNone = 0, kRing = 1, kSquare = 2 };

    static ColorCircleGeometry compute(int32_t width, int32_t height);
    // The part under (x, y) in control coordinates: up to 8 pixels beside ring or square
    // still count; where both are equally near the square wins.
    int32_t hitPart(int32_t x, int32_t y) const;
    // The hue at a point of the ring (none at the very centre), angle: hue at the top.
    bool ringHue(int32_t x, int32_t y, int32_t angle, float& hue) const;
    // Saturation and value at a point of the square, clamped to 0..1. A square of side 1
    // has nowhere to go: full saturation and value.
    void squareValues(int32_t x, int32_t y, float& saturation, float& value) const;
};

// Renders ring and square for a hue (0..1) into image (d x d, RGBA8888 premultiplied,
// transparent outside); angle is the hue at the top of the ring in degrees.
void renderColorCircle(QImage& image, const ColorCircleGeometry& geometry, float hue, int32_t angle);
// Its two parts: the ring alone (the image cleared first), and the square over an image.
void renderColorRing(QImage& image, const ColorCircleGeometry& geometry, int32_t angle);
void renderColorSquare(QImage& image, const ColorCircleGeometry& geometry, float hue);

class EffectColorCircleControl : public Window::WindowControlRenderTarget {
public:
    EffectColorCircleControl(EffectColorSettingComponent& window, Window::ControlContainer& parent);
    ~EffectColorCircleControl() override;

    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onKeyHoldEnd() override { onRelease(); }
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onRelease() override;
    void draw() override;
    void resize() override { updateGeometry(); }

    void updateGeometry();
    // Renders the image again when the hue or the size changed since the last time.
    void rebuildImage();
    void applyPosition(int32_t x, int32_t y);
    // The reference angle changed: the next paint renders the ring again.
    void invalidateImage()
    {
        cachedHue = -1.0f;
        ringAngle = -1;
    }

    const ColorCircleGeometry& geometry() const { return shape; }
    const QImage& image() const { return pixels; }
    int32_t part() const { return hoverPart; }
    int32_t renderCount() const { return renders; }

private:
    EffectColorSettingComponent& window;
    ColorCircleGeometry shape;
    QImage pixels;
    QImage ring;
    int32_t ringAngle = -1;
    std::unique_ptr<Platform::Canvas> bitmap;
    float cachedHue = -1.0f;
    int32_t hoverPart = 0, dragPart = 0;
    int32_t pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    int32_t renders = 0;
    // The last render that laid the ring into the image too (the others changed the square).
    int32_t ringRender = -1;
    // The render the drawing copy was last made from, and the ring it holds.
    int32_t bitmapRender = -1, bitmapRing = -1;
};

} // namespace Component
