#pragma once
// An outline kept as a short list of path commands in a reference box, turned into a path
// mapped onto any rectangle.
#include <memory>
#include <vector>

#include "platform/draw/DrawPath.h"

namespace Resource {

// The mapping a command applies to its points: p' = p x scale + offset.
struct PathTransform {
    Platform::DrawPath* path;
    double offsetX, offsetY, scaleX, scaleY;
    double x(double px) const { return px * scaleX + offsetX; }
    double y(double py) const { return py * scaleY + offsetY; }
};

class PathCommand {
public:
    virtual ~PathCommand() = default;
    virtual void apply(const PathTransform& transform) const = 0;
};

class PathCommandMoveTo : public PathCommand {
public:
    PathCommandMoveTo(float x, float y) : x(x), y(y) {}
    void apply(const PathTransform& t) const override { t.path->moveTo(t.x(x), t.y(y)); }
    float x, y;
};

class PathCommandLineTo : public PathCommand {
public:
    PathCommandLineTo(float x, float y) : x(x), y(y) {}
    void apply(const PathTransform& t) const override { t.path->lineTo(t.x(x), t.y(y)); }
    float x, y;
};

// Arcs always turn clockwise.
class PathCommandArcTo : public PathCommand {
public:
    PathCommandArcTo(float x, float y, float radiusX, float radiusY, float rotation, bool largeArc)
        : x(x), y(y), radiusX(radiusX), radiusY(radiusY), rotation(rotation), largeArc(largeArc) {}
    void apply(const PathTransform& t) const override
    {
        t.path->arcTo(t.x(x), t.y(y), radiusX * t.scaleX, radiusY * t.scaleY, rotation, largeArc, true);
    }
    float x, y, radiusX, radiusY, rotation;
    bool largeArc;
};

class PathCommandBezier2To : public PathCommand {
public:
    PathCommandBezier2To(float x, float y, float controlX, float controlY)
        : x(x), y(y), controlX(controlX), controlY(controlY) {}
    void apply(const PathTransform& t) const override
    {
        t.path->quadTo(t.x(controlX), t.y(controlY), t.x(x), t.y(y));
    }
    float x, y, controlX, controlY;
};

class PathCommandClosePath : public PathCommand {
public:
    void apply(const PathTransform& t) const override { t.path->closeFigure(); }
};

class PathData {
public:
    // strokeRatio: an outline stroked with width l fits a rectangle shrunk by l / ratio;
    // 0 or less makes the figure always filled.
    PathData(float left, float top, float width, float height, float strokeRatio)
        : left(left), top(top), width(width), height(height), strokeRatio(strokeRatio) {}

    Platform::DrawPath createPathGeometry(float left, float top, float width, float height) const;

    void moveTo(float x, float y) { commands.push_back(std::make_unique<PathCommandMoveTo>(x, y)); }
    void lineTo(float x, float y) { commands.push_back(std::make_unique<PathCommandLineTo>(x, y)); }
    void arcTo(float radiusX, float radiusY, float rotation, bool largeArc, float x, float y)
    {
        commands.push_back(std::make_unique<PathCommandArcTo>(x, y, radiusX, radiusY, rotation, largeArc));
    }
    void bezier2To(float controlX, float controlY, float x, float y)
    {
        commands.push_back(std::make_unique<PathCommandBezier2To>(x, y, controlX, controlY));
    }
    void closePath() { commands.push_back(std::make_unique<PathCommandClosePath>()); }

    float left, top, width, height;
    float strokeRatio;
    std::vector<std::unique_ptr<PathCommand>> commands;
};

} // namespace Resource
