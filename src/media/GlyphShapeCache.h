#pragma once
// Glyph shapes at a size, made once and kept for every later text: the outline, the
// outline of its edge stroke, and both rasterised as coverage masks at quarter-pixel
// positions. Stroking and rasterising cost far more than blending a mask.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/draw/CoverageMask.h"
#include "platform/draw/DrawPath.h"
#include "platform/draw/FontFace.h"

namespace Media {

struct GlyphMasks {
    Platform::CoverageMask fill;
    Platform::CoverageMask stroke;   // empty without an edge
};

class GlyphShape;

// What a colour glyph draws instead of its outline: layers of outline glyphs, each in its
// own colour, or a picture.
struct ColorGlyph {
    struct Layer {
        std::shared_ptr<const GlyphShape> shape;
        bool foreground = false;   // drawn in the text's colour
        Platform::DrawColor color;
    };
    std::vector<Layer> layers;
    std::optional<Platform::ColorPicture> picture;
};

class GlyphShape {
public:
    static constexpr int kSteps = 4;   // positions per pixel on each axis

    GlyphShape(std::shared_ptr<Platform::FontFace> face, uint32_t glyph, float scale, float edgeWidth, bool roundEdge);

    // Made on first use, once, whichever thread asks first.
    const Platform::DrawPath& fill() const;     // the glyph at its origin, in pixels
    const Platform::DrawPath& stroke() const;   // the area of its edge stroke; empty without an edge

    // The glyph's colour layers or picture at this size, made on first use. A picture
    // that follows the text is made here in black; the text draws it again in its colour.
    const ColorGlyph& color() const;
    float pixelsPerEm() const;

    // The masks for an origin at (x, y); pixelX and pixelY receive where their origin goes.
    const GlyphMasks& masks(float x, float y, int& pixelX, int& pixelY) const;

private:
    void build() const;

    std::shared_ptr<Platform::FontFace> face;   // keeps the face (a key of the cache) alive
    uint32_t glyph;
    float scale, edgeWidth;
    bool roundEdge;
    mutable std::once_flag built;
    mutable std::once_flag colorBuilt;
    mutable ColorGlyph colorGlyph;
    mutable Platform::DrawPath fillPath, strokePath;
    mutable std::mutex mutex;
    mutable std::array<std::unique_ptr<GlyphMasks>, kSteps * kSteps> placed;
};

class GlyphShapeCache {
public:
    // Shapes kept before the cache starts over.
    static constexpr size_t kMaxEntries = 8192;

    static std::shared_ptr<const GlyphShape> get(const std::shared_ptr<Platform::FontFace>& face, uint32_t glyph,
        float scale, float edgeWidth, bool roundEdge);
    static void clear();
};

} // namespace Media
