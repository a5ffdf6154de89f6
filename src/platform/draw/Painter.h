#pragma once
// Draws into a Canvas: rectangles, lines, paths, other canvases, axis-aligned clips and
// layers with an opacity. One painter per canvas at a time; it ends when destroyed.
#include <memory>

#include "platform/draw/Canvas.h"
#include "platform/draw/CoverageMask.h"
#include "platform/draw/DrawPath.h"
#include "platform/draw/DrawTypes.h"

namespace Platform {

class Painter {
public:
    explicit Painter(Canvas& canvas);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Finishes drawing; false when the canvas could not be drawn on. Idempotent.
    bool end();
    Canvas& canvas() { return target; }

    void setAntialias(bool on);
    // Every later coordinate is scaled, then offset: p' = p * scale + offset.
    void setTransform(float scaleX, float scaleY, float offsetX, float offsetY);
    void resetTransform();

    // Replaces every pixel inside the current clip with the colour.
    void clear(const DrawColor& color);
    void fillRect(const DrawRect& rect, const Brush& brush);
    void drawRect(const DrawRect& rect, const Brush& brush, float width, const StrokeStyle* style = nullptr);
    void drawLine(DrawPoint from, DrawPoint to, const Brush& brush, float width, const StrokeStyle* style = nullptr);
    void fillPath(const DrawPath& path, const Brush& brush, float offsetX = 0.0f, float offsetY = 0.0f);
    void drawPath(const DrawPath& path, const Brush& brush, float width, const StrokeStyle* style = nullptr,
        float offsetX = 0.0f, float offsetY = 0.0f);
    // A solid colour through a coverage mask whose origin goes to (x, y), in device
    // pixels (the transform is not applied; the clip is).
    void fillMask(const CoverageMask& mask, int x, int y, const DrawColor& color);
    // The whole source scaled into the destination rectangle.
    void drawCanvas(const Canvas& source, const DrawRect& destination, float opacity, bool smooth);

    // An aliased axis-aligned clip, intersected with the current one; pops restore.
    void pushClip(const DrawRect& rect);
    void popClip();
    // Later drawing goes to a transparent layer that popLayer blends in with the opacity.
    void pushLayer(float opacity);
    void popLayer();

private:
    struct State;
    Canvas& target;
    std::unique_ptr<State> state;
};

} // namespace Platform
