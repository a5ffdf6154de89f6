/*
 * Draws a hue ring around a saturation and value square and turns presses and drags on it into
 * colour changes. ColorCircleGeometry fits both parts to the control and maps positions back to
 * parts and values. rebuildImage() renders into an RGBA picture, which draw() copies into a bitmap
 * of the window's byte order; render numbers tell it how much to copy. A drag runs from
 * onLButtonDown() through onMouseDrag() to onRelease(), with every change made inside one gesture
 * of the window.
 */
#include "component/ColorCircleControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "component/EffectColorSettingComponent.h"
#include "control/ControlDraw.h"
#include "media/Color.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;
// Up to this many pixels beside ring or square a press still takes them.
constexpr int32_t kHitTolerance = 9;

// Halves away from zero, as the ring's colour steps are specified.
int32_t roundHalfAway(float v) { return int32_t(std::round(v)); }

} // namespace

ColorCircleGeometry ColorCircleGeometry::compute(int32_t w, int32_t h)
{
    ColorCircleGeometry g;
    // For a 202 x 202 control: d = 200, ring = 25, the hole is 150 wide, and the square inscribed
    // in it is 106 less a margin of 4, so sq = 102 and off = 49.
    g.d = std::max(std::min(w, h) - 2, 0);
    g.ring = g.d / 8;
    g.sq = std::max(int32_t(float(g.d - 2 * g.ring) * 0.70710677f) - 4, 0);
    g.off = (g.d - g.sq) / 2;
    // No room for a square means no circle at all: d = 0 is what the other methods test for.
    if (g.sq == 0)
        g.d = 0;
    g.ox = (w - g.d) / 2;
    g.oy = (h - g.d) / 2;
    return g;
}

int32_t ColorCircleGeometry::hitPart(int32_t x, int32_t y) const
{
    if (d == 0)
        return kNone;
    const int32_t dx = x - ox, dy = y - oy;
    const float r = std::hypot(float(dx) - float(d) * 0.5f, float(dy) - float(d) * 0.5f);
    // Both distances are negative inside their part. With d = 200 and ring = 25, the point (195,
    // 100) has radius 95: ringDist is 95 - 87 - 12 = -4 and squareDist is 195 - 102 - 49 = 44, so
    // the ring is hit.
    const int32_t ringDist = std::abs(int32_t(r) - (d - ring) / 2) - ring / 2;
    const int32_t squareDist = std::max({off - dx, dx - sq - off, off - dy, dy - sq - off});
    if (ringDist >= kHitTolerance && squareDist >= kHitTolerance)
        return kNone;
    // Within reach of both, the nearer part wins, and a tie goes to the square.
    return squareDist <= ringDist ? kSquare : kRing;
}

bool ColorCircleGeometry::ringHue(int32_t x, int32_t y, int32_t angle, float& hue) const
{
    const float ex = float(x - ox) - float(d) * 0.5f, ey = float(y - oy) - float(d) * 0.5f;
    // The exact centre has no direction, so the caller's hue is left as it was.
    if (ex == 0.0f && ey == 0.0f)
        return false;
    float whole = 0;
    // Swapped arguments measure the angle clockwise from the top: a point to the right gives 0.25,
    // or 0.5 with a reference angle of 90. The added turn lifts the left half, which atan2 reports
    // as negative, above zero before the whole part is dropped.
    hue = std::modf(std::atan2(ex, -ey) / kTurn + float(angle) / 360.0f + 1.0f, &whole);
    return true;
}

void ColorCircleGeometry::squareValues(int32_t x, int32_t y, float& saturation, float& value) const
{
    // A span of 0 could not be divided by.
    if (sq <= 1) {
        saturation = 1.0f;
        value = 1.0f;
        return;
    }
    const float span = float(sq - 1);
    // Clamped because a drag may leave the square; the last column gives exactly 1.
    saturation = std::clamp(float(x - ox - off) / span, 0.0f, 1.0f);
    value = std::clamp(1.0f - float(y - oy - off) / span, 0.0f, 1.0f);
}

void renderColorRing(QImage& image, const ColorCircleGeometry& g, int32_t angle)
{
    const int32_t d = g.d;
    if (d <= 0)
        return;
    if (image.width() != d || image.height() != d || image.format() != QImage::Format_RGBA8888_Premultiplied)
        image = QImage(d, d, QImage::Format_RGBA8888_Premultiplied);
    // A picture too large to be made is left empty: it has no rows to write.
    if (image.isNull())
        return;
    // Pixels skipped below must be transparent, in the hole as well as outside the ring.
    image.fill(0);
    // The pixel at a quarter turn t clockwise from the top shows hue (A / 360 + t).
    const float c = float(d) * 0.5f, inner = c - float(g.ring);
    // Six extra sectors, one full turn, keep the position positive for reference angles up to 360.
    const float shift = 6.0f - float(angle) / 60.0f;
    for (int32_t i = 0; i < d; ++i) {
        uint8_t* line = image.scanLine(i);
        const float y = float(i) - c;
        for (int32_t j = 0; j < d; ++j) {
            const float x = float(j) - c;
            const float r = std::hypot(x, y);
            if (r > c || r < inner || (x == 0.0f && y == 0.0f))
                continue;
            // Position in sixths of a turn, running against the hue. At angle 0 the rightmost
            // point gives 4.5 + 6 = 10.5: sector 4, halfway, so RGB 128, 255, 0, the hue 0.25 that
            // ringHue() returns there.
            const float p = (std::atan2(x, y) + kPi) * 3.0f / kPi + shift;
            float whole = 0;
            const float f = std::modf(p, &whole);
            const int32_t q = roundHalfAway(f * 255.0f);
            // The second modulo brings a negative remainder back into 0 to 5.
            const int32_t sector = ((int32_t(whole) % 6) + 6) % 6;
            int32_t rgb[3];
            switch (sector) {
            case 0: rgb[0] = 255, rgb[1] = 0, rgb[2] = q; break;
            case 1: rgb[0] = 255 - q, rgb[1] = 0, rgb[2] = 255; break;
            case 2: rgb[0] = 0, rgb[1] = q, rgb[2] = 255; break;
            case 3: rgb[0] = 0, rgb[1] = 255, rgb[2] = 255 - q; break;
            case 4: rgb[0] = q, rgb[1] = 255, rgb[2] = 0; break;
            default: rgb[0] = 255, rgb[1] = 255 - q, rgb[2] = 0; break;
            }
            // The edges fade out over one pixel.
            const int32_t a = roundHalfAway(std::min(r - inner, c - r) * 255.0f);
            uint8_t* px = line + size_t(j) * 4;
            // The format is premultiplied, so colour is scaled along with alpha: half a pixel from
            // the edge a is 128, and a full 255 channel is stored as 128.
            if (a < 255) {
                for (int k = 0; k < 3; ++k)
                    px[k] = uint8_t(rgb[k] * a / 255);
                px[3] = uint8_t(a);
            } else {
                for (int k = 0; k < 3; ++k)
                    px[k] = uint8_t(rgb[k]);
                px[3] = 255;
            }
        }
    }
}

void renderColorSquare(QImage& image, const ColorCircleGeometry& g, float hue)
{
    // Saturation grows to the right, value upwards.
    const int32_t sq = g.sq;
    // Writes into a picture that already exists, so one too small for the square is left alone.
    if (sq <= 0 || image.width() < g.off + sq || image.height() < g.off + sq)
        return;
    const Media::Color::Float4 full = Media::Color::hsvToRgb(hue, 1.0f, 1.0f);
    const float span = sq > 1 ? float(sq - 1) : 0.0f;
    // A column's share of white and of the hue is the same on every line: worked out once,
    // the lines only scale it by their value (a palette click renders the square afresh).
    thread_local std::vector<float> columns;
    // Kept per thread between calls, so rendering the same size again allocates nothing.
    columns.resize(size_t(sq) * 3);
    for (int32_t i = 0; i < sq; ++i) {
        const float u = span > 0 ? float(i) / span : 1.0f;
        // Blends from white at u = 0 to the pure hue at u = 1. For red at half saturation the
        // green share is 0.5, which the top line turns into 128.
        for (int k = 0; k < 3; ++k)
            columns[size_t(i) * 3 + size_t(k)] = (full[size_t(k)] - 1.0f) * u + 1.0f;
    }
    const float* share = columns.data();
    for (int32_t j = 0; j < sq; ++j) {
        uint8_t* px = image.scanLine(g.off + j) + size_t(g.off) * 4;
        // Brightness falls from 255 on the top line to 0 on the bottom one.
        const float m = span > 0 ? float(sq - j - 1) / span * 255.0f : 255.0f;
        // Never negative and at most 255.5 (each share lies in 0..1): adding a half and
        // truncating rounds halves away from zero.
        for (int32_t i = 0; i < sq; ++i, px += 4) {
            px[0] = uint8_t(int32_t(m * share[i * 3] + 0.5f));
            px[1] = uint8_t(int32_t(m * share[i * 3 + 1] + 0.5f));
            px[2] = uint8_t(int32_t(m * share[i * 3 + 2] + 0.5f));
            px[3] = 255;
        }
    }
}

void renderColorCircle(QImage& image, const ColorCircleGeometry& g, float hue, int32_t angle)
{
    // The ring goes first because it clears the whole image, which would wipe out the square.
    renderColorRing(image, g, angle);
    renderColorSquare(image, g, hue);
}

EffectColorCircleControl::EffectColorCircleControl(EffectColorSettingComponent& window, Window::ControlContainer& parent)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), window(window)
{
}

EffectColorCircleControl::~EffectColorCircleControl() = default;

void EffectColorCircleControl::updateGeometry()
{
    // Hit tests and drags read this shape, so it has to be computed anew whenever the control's
    // size changes.
    shape = ColorCircleGeometry::compute(fullRect.width, fullRect.height);
    rebuildImage();
}

void EffectColorCircleControl::rebuildImage()
{
    if (shape.d == 0)
        return;
    const float hue = window.colors().hue;
    if (cachedHue == hue && pixels.width() == shape.d && pixels.height() == shape.d)
        return;
    cachedHue = hue;
    // The ring depends only on the size and the reference angle: it is kept, laid into the
    // image when it changed, and only the square (inside the ring's hole) is rendered for a
    // new hue.
    bool newRing = false;
    if (ringAngle != window.circleAngle() || ring.width() != shape.d || ring.height() != shape.d) {
        ringAngle = window.circleAngle();
        renderColorRing(ring, shape, ringAngle);
        newRing = true;
    }
    if (pixels.width() != shape.d || pixels.height() != shape.d || pixels.format() != ring.format()) {
        pixels = QImage(shape.d, shape.d, ring.format());
        newRing = true;
    }
    if (ring.isNull() || pixels.isNull()) {
        // No memory for pictures of this size: the control shows no circle and takes no press.
        shape = ColorCircleGeometry{};
        ring = pixels = QImage();
        return;
    }
    // Counted before ringRender takes the number, so a new ring carries the number of the render
    // that laid it in.
    ++renders;
    if (newRing) {
        // Size and format match by now, so one block copy moves every row. It also overwrites the
        // square, which is therefore rendered afterwards.
        std::memcpy(pixels.bits(), ring.constBits(), size_t(ring.sizeInBytes()));
        ringRender = renders;
    }
    renderColorSquare(pixels, shape, hue);
}

void EffectColorCircleControl::onMouseMove(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    const int32_t part = shape.hitPart(x, y);
    // Redrawn only when the part changes, not on each move.
    if (part != hoverPart) {
        hoverPart = part;
        draw();
    }
}

void EffectColorCircleControl::onMouseLeave()
{
    hoverPart = 0;
    draw();
}

void EffectColorCircleControl::onLButtonDown(int32_t x, int32_t y)
{
    // The part comes from the last move or release, not from this position; a press during a drag
    // is ignored.
    if (hoverPart == 0 || dragPart != 0)
        return;
    dragPart = hoverPart;
    // Drag events bring offsets, so the press position is kept as their origin.
    pressX = lastX = x;
    pressY = lastY = y;
    mouseService->beginDrag(x, y, Window::WindowMouseService::Cursor::ColorPick);
    // Opened before the first change, so that a plain click falls inside the gesture too.
    window.beginGesture();
    applyPosition(x, y);
}

void EffectColorCircleControl::onMouseDrag(int32_t dx, int32_t dy)
{
    if (dragPart == 0)
        return;
    // Added to the press position, not the last one, so the offsets must be totals since the
    // press.
    lastX = pressX + dx;
    lastY = pressY + dy;
    applyPosition(lastX, lastY);
}

void EffectColorCircleControl::onRelease()
{
    if (dragPart == 0)
        return;
    dragPart = 0;
    window.endGesture();
    // The pointer may have ended over another part, so the highlight is worked out again.
    onMouseMove(lastX, lastY);
}

void EffectColorCircleControl::applyPosition(int32_t x, int32_t y)
{
    ColorState& s = window.colors();
    // Starts from the current values, so a drag on the ring keeps saturation and value, and one in
    // the square keeps the hue.
    float h = s.hue, sat = s.saturation, v = s.value;
    if (dragPart == ColorCircleGeometry::kRing) {
        if (!shape.ringHue(x, y, window.circleAngle(), h))
            return;
    } else if (dragPart == ColorCircleGeometry::kSquare) {
        shape.squareValues(x, y, sat, v);
    } else {
        return;
    }
    // Set directly, not from the colour: the hue of a grey chosen in the square stays.
    window.setHsv(h, sat, v);
    window.applyColor();
}

void EffectColorCircleControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kGrouping));
    if (shape.d == 0)
        return;
    // The hue may have changed outside this control since the last drawing.
    rebuildImage();
    if (!bitmap || bitmap->width() != shape.d || bitmap->height() != shape.d) {
        bitmap = std::make_unique<Platform::Canvas>(shape.d, shape.d, Platform::CanvasFormat::Bgra8);
        // Both numbers are reset so the new bitmap takes a whole copy below.
        bitmapRender = bitmapRing = -1;
    }
    // The window's drawing layer takes B, G, R, A: the image is handed over swizzled, once
    // per render, and only the square when the copy holds the ring already.
    if (bitmapRender != renders) {
        // With d = 200, off = 49 and sq = 102, a new ring copies rows 0 to 199, a new hue alone
        // only rows and columns 49 to 150.
        const bool whole = bitmapRing != ringRender;
        const int32_t first = whole ? 0 : std::max(0, shape.off), count = whole ? shape.d : shape.sq;
        for (int32_t row = first; row < std::min(shape.d, first + count); ++row) {
            const int32_t end = std::min(shape.d, first + count);
            const uint8_t* from = pixels.constScanLine(row) + size_t(first) * 4;
            uint8_t* to = bitmap->bits() + size_t(row) * bitmap->bytesPerLine() + size_t(first) * 4;
            for (int32_t col = first; col < end; ++col, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            }
        }
        bitmapRender = renders;
        bitmapRing = ringRender;
    }
    drawBitmap(*bitmap, shape.ox, shape.oy, shape.ox + shape.d, shape.oy + shape.d, 1.0f);
    const float cx = float(shape.d / 2 + shape.ox), cy = float(shape.d / 2 + shape.oy);
    auto circle = [&](float radius, const Platform::Brush& b, float width) {
        // The circle is approximated by 72 points, 5 degrees apart.
        constexpr int kSteps = 72;
        Platform::DrawPoint points[kSteps];
        for (int k = 0; k < kSteps; ++k) {
            const float t = kTurn * float(k) / float(kSteps);
            points[k] = {cx + radius * std::cos(t), cy + radius * std::sin(t)};
        }
        drawPath(points, kSteps, b, width);
    };
    const auto& hoverBrush = brush(styleBrushIndex("AnchorHover"));
    if (hoverPart == ColorCircleGeometry::kRing) {
        // Outlines both edges of the ring: radii 100 and 75 for d = 200 and ring = 25.
        circle(float(shape.d) / 2.0f, hoverBrush, 1.5f);
        circle(float(shape.d - 2 * shape.ring) / 2.0f, hoverBrush, 1.5f);
    } else if (hoverPart == ColorCircleGeometry::kSquare) {
        const float half = float(shape.sq) / 2.0f + 0.5f;
        const Platform::DrawPoint box[] = {{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half},
            {cx - half, cy + half}};
        drawPath(box, 4, hoverBrush, 1.2f);
    }
    // A thin bar across the ring at the current hue.
    const ColorState& s = window.colors();
    // Inverse of ringHue(): hue 0.25 at reference angle 0 is a quarter turn, which points right.
    const float b = (s.hue - float(window.circleAngle()) / 360.0f) * kTurn;
    const float ux = std::sin(b), uy = -std::cos(b);
    const float mid = float(shape.d - shape.ring) / 2.0f;
    const float mx = cx + mid * ux, my = cy + mid * uy;
    // Ends one pixel short of either ring edge: with ring = 25 and d = 200 the bar spans radii 76
    // to 99.
    const float len = float(shape.ring - 2) / 2.0f;
    // Perpendicular to the bar's direction, 1.5 to each side, which makes it 3 wide.
    const float tx = 1.5f * -std::cos(b), ty = 1.5f * -std::sin(b);
    const auto& anchor = brush(styleBrushIndex("Anchor"));
    const Platform::DrawPoint bar[] = {{mx + len * ux + tx, my + len * uy + ty}, {mx - len * ux + tx, my - len * uy + ty},
        {mx - len * ux - tx, my - len * uy - ty}, {mx + len * ux - tx, my + len * uy - ty}};
    drawPath(bar, 4, anchor, 2.0f);
    // Saturation and value.
    const float sx = cx + float(shape.sq) * (s.saturation - 0.5f), sy = cy + float(shape.sq) * (0.5f - s.value);
    // The marker is centred on the current colour: full saturation and value put it on the
    // square's top right corner, and zero value anywhere on the bottom edge.
    constexpr int kMark = 24;
    Platform::DrawPoint mark[kMark];
    for (int k = 0; k < kMark; ++k) {
        const float t = kTurn * float(k) / float(kMark);
        mark[k] = {sx + 3.5f * std::cos(t), sy + 3.5f * std::sin(t)};
    }
    // The wider stroke goes first, so that it shows as an outline on both sides of the narrower
    // one.
    drawPath(mark, kMark, brush(styleBrushIndex("AnchorEdge")), 4.0f);
    drawPath(mark, kMark, anchor, 2.0f);
}

} // namespace Component
