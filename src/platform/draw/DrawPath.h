#pragma once
// A path of figures made of lines, arcs and Bezier segments, in pixel coordinates with y
// pointing down. Figures are filled even-odd unless set to the non-zero winding rule
// (glyph outlines use winding).
#include <memory>

#include "platform/draw/DrawTypes.h"

namespace Platform {

class DrawPath {
public:
    DrawPath();
    ~DrawPath();
    DrawPath(const DrawPath& other);
    DrawPath& operator=(const DrawPath& other);
    DrawPath(DrawPath&& other) noexcept;
    DrawPath& operator=(DrawPath&& other) noexcept;

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double controlX, double controlY, double x, double y);
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // An elliptic arc from the current point to (x, y), as SVG describes it: radii,
    // rotation of the ellipse in degrees, the larger of the two possible arcs or the smaller,
    // and the turning sense (clockwise on screen, y down, when set).
    void arcTo(double x, double y, double radiusX, double radiusY, double rotationDegrees, bool largeArc,
        bool clockwise);
    void closeFigure();

    void setWinding(bool winding);
    bool isEmpty() const;
    DrawRect bounds() const;
    // The path moved, then scaled about the origin: p' = p * scale + offset.
    DrawPath mapped(double scaleX, double scaleY, double offsetX, double offsetY) const;
    // The area a stroke of this path covers, as a fillable path.
    DrawPath strokeOutline(float width, const StrokeStyle& style) const;
    // Whether a point lies inside the filled path.
    bool contains(double x, double y) const;

    struct Impl;
    Impl& impl() { return *d; }
    const Impl& impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};

} // namespace Platform
