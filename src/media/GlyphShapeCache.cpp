/*
 * Hands out glyph shapes shared between texts and fills each in only when asked. A lookup under
 * one global lock finds or makes a bare shape; its outlines, colour layers and coverage masks are
 * then worked out outside that lock by the first caller that needs them. Masks are made from the
 * outlines, and colour layers are themselves shapes fetched from the cache.
 */
#include "media/GlyphShapeCache.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace Media {
namespace {

using Key = std::tuple<const Platform::FontFace*, uint32_t, float, float, bool>;


std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<Key, std::shared_ptr<const GlyphShape>>& entries()
{
    static std::map<Key, std::shared_ptr<const GlyphShape>> map;
    return map;
}

} // namespace

GlyphShape::GlyphShape(std::shared_ptr<Platform::FontFace> face, uint32_t glyph, float scale, float edgeWidth,
    bool roundEdge)
    : face(std::move(face)), glyph(glyph), scale(scale), edgeWidth(edgeWidth), roundEdge(roundEdge)
{
}

void GlyphShape::build() const
{
    // Callers arriving during the build wait for it; if it throws, the flag stays unset and the
    // next caller tries again.
    std::call_once(built, [this] {
        fillPath = face->outline(glyph).mapped(scale, scale, 0.0, 0.0);
        if (edgeWidth > 0.0f && !fillPath.isEmpty())
            strokePath = fillPath.strokeOutline(edgeWidth,
                roundEdge ? Platform::StrokeStyle::round() : Platform::StrokeStyle::plain());
    });
}

const Platform::DrawPath& GlyphShape::fill() const
{
    build();
    return fillPath;
}

const Platform::DrawPath& GlyphShape::stroke() const
{
    build();
    return strokePath;
}

const ColorGlyph& GlyphShape::color() const
{
    // The layers come from the cache without an edge, so they are shared with plain text of the
    // same size. This takes the cache lock, which get never holds while building a shape.
    std::call_once(colorBuilt, [this] {
        for (const Platform::ColorLayer& layer : face->colorLayers(glyph))
            colorGlyph.layers.push_back(
                {GlyphShapeCache::get(face, layer.glyph, scale, 0.0f, false), layer.foreground, layer.color});
        if (colorGlyph.layers.empty())
            colorGlyph.picture = face->colorPicture(glyph, pixelsPerEm(), {0.0f, 0.0f, 0.0f, 1.0f});
    });
    return colorGlyph;
}

float GlyphShape::pixelsPerEm() const { return scale * static_cast<float>(face->metrics().unitsPerEm); }

const GlyphMasks& GlyphShape::masks(float x, float y, int& pixelX, int& pixelY) const
{
    // Splits a coordinate into a pixel and a quarter step: 10.3 gives pixel 10, step 1. Rounding
    // up to a full pixel carries over: 10.9 gives 3.6, rounded to 4, so pixel 11, step 0. Floor
    // keeps steps positive left of zero: -0.3 gives pixel -1, step 3.
    auto step = [](float v, int& pixel) {
        float whole = std::floor(v);
        int part = static_cast<int>(std::lround((v - whole) * kSteps));
        pixel = static_cast<int>(whole) + part / kSteps;
        return part % kSteps;
    };
    int sx = step(x, pixelX), sy = step(y, pixelY);
    std::lock_guard lock(mutex);
    // A filled slot is not replaced, so the returned reference stays good after the lock is
    // released, as long as the shape lives.
    auto& slot = placed[static_cast<size_t>(sy * kSteps + sx)];
    if (!slot) {
        slot = std::make_unique<GlyphMasks>();
        float ox = static_cast<float>(sx) / kSteps, oy = static_cast<float>(sy) / kSteps;
        slot->fill = Platform::CoverageMask::fromPath(fill(), ox, oy);
        if (!stroke().isEmpty())
            slot->stroke = Platform::CoverageMask::fromPath(stroke(), ox, oy);
    }
    return *slot;
}

std::shared_ptr<const GlyphShape> GlyphShapeCache::get(const std::shared_ptr<Platform::FontFace>& face,
    uint32_t glyph, float scale, float edgeWidth, bool roundEdge)
{
    // Without an edge the round flag changes nothing, so it is cleared and both variants share one
    // entry.
    Key key{face.get(), glyph, scale, edgeWidth, roundEdge && edgeWidth > 0.0f};
    std::lock_guard lock(cacheMutex());
    auto found = entries().find(key);
    if (found != entries().end())
        return found->second;
    // Shapes still held by callers survive the clearing through their shared pointers.
    if (entries().size() >= kMaxEntries)
        entries().clear();
    // Only the empty shape is made under the cache lock; its outlines are made on first use.
    auto shape = std::make_shared<const GlyphShape>(face, glyph, scale, edgeWidth, std::get<4>(key));
    entries().emplace(key, shape);
    return shape;
}

void GlyphShapeCache::clear()
{
    std::lock_guard lock(cacheMutex());
    entries().clear();
}

} // namespace Media
