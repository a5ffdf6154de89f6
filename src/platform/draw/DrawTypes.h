#pragma once
// Plain values of the draw layer: colours, points, rectangles, brushes and stroke styles.
// They carry no Qt type, so every component can build them.
#include <vector>

namespace Platform {

// Straight (not premultiplied) red, green, blue, alpha in 0..1.
struct DrawColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const DrawColor&) const = default;
};

struct DrawPoint {
    float x = 0.0f, y = 0.0f;
};

struct DrawRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const DrawRect&) const = default;
};

enum class LineCap { Flat, Round, Square };
enum class LineJoin { Miter, Bevel, Round };
enum class DashKind { Solid, Dash, Custom };

// How a line is stroked. Dashes are in multiples of the stroke width.
struct StrokeStyle {
    LineCap cap = LineCap::Flat;
    LineJoin join = LineJoin::Miter;
    float miterLimit = 10.0f;
    DashKind dash = DashKind::Solid;
    std::vector<float> dashes;
    float dashOffset = 0.0f;

    // The stroke used when a caller gives none: flat caps, mitred joins, limit 10.
    static const StrokeStyle& plain();
    // Round caps and joins: edges of text and round figure corners.
    static const StrokeStyle& round();
};

struct GradientStop {
    float position = 0.0f;
    DrawColor color;
};

// A solid colour or a linear gradient between two points (clamped beyond them).
struct Brush {
    enum class Kind { Solid, Linear };
    Kind kind = Kind::Solid;
    DrawColor color;
    DrawPoint start, end;
    std::vector<GradientStop> stops;

    static Brush solid(const DrawColor& color) { return Brush{Kind::Solid, color, {}, {}, {}}; }
    static Brush linear(const DrawColor& from, const DrawColor& to)
    {
        return Brush{Kind::Linear, from, {}, {}, {{0.0f, from}, {1.0f, to}}};
    }
};

} // namespace Platform
