#pragma once
// The figures the user can choose, in menu order: the built-in outlines, then the SVG files
// of the figure folder. Renders one of them, filled or outlined, into a new image.
#include <memory>
#include <string>
#include <vector>

#include "media/ResourceBuffer.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DrawTypes.h"
#include "resource/PathData.h"

namespace Resource {

class FigureList {
public:
    enum Kind { kOutline = 0, kBackground = 1, kSquare = 2, kCircle = 3 };

    struct Entry {
        std::u16string name;
        const PathData* outline = nullptr;   // null for an SVG file
        std::u16string file;                 // SVG path, empty for built-ins
        int32_t kind = kOutline;
    };

    // The built-in figures, then every "*.svg" directly in the folder (expanded from a
    // file-name variable such as "%Figure%"), sorted by path.
    explicit FigureList(const std::u16string& figureFolder = u"%Figure%");

    const std::vector<Entry>& entries() const { return list; }
    // The menu names in order, and the index of a name (-1 when absent).
    std::vector<std::u16string> names() const;
    int findIndex(const std::u16string& name) const;

    // A new image, or none for an index out of range or an empty size. The background
    // figure takes the scene's size instead of the one given.
    std::unique_ptr<Platform::Canvas> createCanvas(int index, int sceneWidth, int sceneHeight, int width, int height,
        const Platform::DrawColor& color, float lineWidth, bool roundCorners,
        Platform::CanvasFormat format = Platform::CanvasFormat::Rgba16F) const;
    // The figure filled opaque, as a mask (its alpha is the coverage).
    std::unique_ptr<Platform::Canvas> createMaskCanvas(int index, int sceneWidth, int sceneHeight, int width,
        int height) const;

    // The same as new GPU images: format 0 is the service's pixel format; the mask is in
    // its mask format.
    Media::ResourceBufferPtr createImage(int index, int sceneWidth, int sceneHeight, int width, int height,
        const Platform::DrawColor& color, float lineWidth, bool roundCorners, int format = 0) const;
    Media::ResourceBufferPtr createMaskImage(int index, int sceneWidth, int sceneHeight, int width, int height) const;

private:
    std::vector<Entry> list;
};

} // namespace Resource
