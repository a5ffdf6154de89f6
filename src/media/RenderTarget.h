#pragma once
// The drawing mix-in of every window and control that paints itself. Controls draw into
// their window's image through helpers in control coordinates; draw scopes nest per
// window, move the origin and clip to the control, and the outermost scope of a window
// begins and ends its one drawing pass.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/Direct2DService.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/Painter.h"

namespace Media {

class RenderTarget : public Direct2DInstance {
public:
    struct IconLine {
        float x1, y1, x2, y2, width;
    };
    // Constant shapes of the widgets; each part may be absent.
    struct IconShape {
        const std::array<Platform::DrawPoint, 3>* triangle = nullptr;
        const Platform::DrawRect* rectangle = nullptr;
        const std::vector<IconLine>* lines = nullptr;
    };

    class DrawScope {
    public:
        DrawScope(RenderTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom, bool absolute);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;
        bool hasClip() const { return clipped; }

    private:
        void restore();
        RenderTarget& target;
        int32_t savedX, savedY, savedWidth, savedHeight, savedOriginX, savedOriginY;
        bool clipped = false;
    };

    RenderTarget() = default;
    virtual ~RenderTarget();

    // Makes this the window's own target: its controls draw into the image, and presented
    // runs after each outermost drawing pass.
    void setWindowImage(Platform::Canvas* image, std::function<void()> presented = {});
    // Makes this a control drawing into the window's target.
    void setOwner(RenderTarget* window) { owner = window ? window : this; }

    // The window's painter while a pass is open, else null.
    Platform::Painter* target() const { return owner->painter.get(); }

    void fillBackground(const Platform::Brush& brush);
    void fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, const Platform::Brush& brush);
    // At fractions of a pixel: the edges cover the pixels they cross in part.
    void fillRectangle(const Platform::DrawRect& rect, const Platform::Brush& brush);
    void drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, const Platform::Brush& brush,
        int32_t strokeWidth, const Platform::StrokeStyle* style = nullptr);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Platform::Brush& brush, int32_t strokeWidth,
        const Platform::StrokeStyle* style = nullptr);
    void drawBitmap(const Platform::Canvas& bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom,
        float opacity);
    // The brush's gradient runs from the left to the right edge, at mid height.
    void fillGradientRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, Platform::Brush brush);
    void drawPath(const Platform::DrawPoint* points, size_t count, const Platform::Brush& brush, float strokeWidth,
        const Platform::StrokeStyle* style = nullptr);
    void fillPath(const std::array<Platform::DrawPoint, 3>& points, const Platform::Brush& brush);
    void fillAndDrawShape(const IconShape& shape, float x, float y, float scaleX, float scaleY,
        const Platform::Brush& brush);

    // Opens one level of drawing on the window (begins the pass at the first level).
    void beginDraw();
    // Closes one level; the last level ends the pass. Throws when the image could not be drawn.
    void endDraw();

    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    int32_t drawCount = 0;
    RenderTarget* owner = this;

private:
    friend class WindowTemporaryImage;
    Platform::Canvas* windowImage = nullptr;
    std::function<void()> presented;
    std::unique_ptr<Platform::Painter> painter;
};

// A strip of a window's pixels kept aside and painted back without a full repaint.
class WindowTemporaryImage {
public:
    // position: the control's place in its window; the strip starts at x and the top.
    void pushImage(RenderTarget& control, const int32_t* position, int32_t x, int32_t width, int32_t height);
    void popImage();

private:
    int32_t x = 0, y = 0, width = 0, height = 0;
    const int32_t* position = nullptr;
    RenderTarget* render = nullptr;
    std::unique_ptr<Platform::Canvas> bitmap;
    bool saved = false;   // the last push kept a strip
};

} // namespace Media
