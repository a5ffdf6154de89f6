#pragma once
// Glyph outlines at a size, with the outline of their edge stroke, made once and kept for
// every later text: stroking an outline costs far more than filling it.
#include <cstdint>
#include <memory>

#include "platform/draw/DrawPath.h"
#include "platform/draw/FontFace.h"

namespace Media {

struct GlyphShape {
    Platform::DrawPath fill;     // the glyph at its origin, in pixels
    Platform::DrawPath stroke;   // the area of its edge stroke; empty without an edge
};

class GlyphShapeCache {
public:
    // Entries kept before the cache starts over.
    static constexpr size_t kMaxEntries = 8192;

    static std::shared_ptr<const GlyphShape> get(const std::shared_ptr<Platform::FontFace>& face, uint32_t glyph,
        float scale, float edgeWidth, bool roundEdge);
    static void clear();
};

} // namespace Media
