#include "media/GlyphShapeCache.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace Media {
namespace {

using Key = std::tuple<const Platform::FontFace*, uint32_t, float, float, bool>;

struct Entry {
    std::shared_ptr<Platform::FontFace> face;   // keeps the face (and so the key) alive
    std::shared_ptr<const GlyphShape> shape;
};

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<Key, Entry>& entries()
{
    static std::map<Key, Entry> map;
    return map;
}

} // namespace

const GlyphMasks& GlyphShape::masks(float x, float y, int& pixelX, int& pixelY) const
{
    auto step = [](float v, int& pixel) {
        float whole = std::floor(v);
        int part = static_cast<int>(std::lround((v - whole) * kSteps));
        pixel = static_cast<int>(whole) + part / kSteps;
        return part % kSteps;
    };
    int sx = step(x, pixelX), sy = step(y, pixelY);
    std::lock_guard lock(mutex);
    auto& slot = placed[static_cast<size_t>(sy * kSteps + sx)];
    if (!slot) {
        slot = std::make_unique<GlyphMasks>();
        float ox = static_cast<float>(sx) / kSteps, oy = static_cast<float>(sy) / kSteps;
        slot->fill = Platform::CoverageMask::fromPath(fill, ox, oy);
        if (!stroke.isEmpty())
            slot->stroke = Platform::CoverageMask::fromPath(stroke, ox, oy);
    }
    return *slot;
}

std::shared_ptr<const GlyphShape> GlyphShapeCache::get(const std::shared_ptr<Platform::FontFace>& face,
    uint32_t glyph, float scale, float edgeWidth, bool roundEdge)
{
    Key key{face.get(), glyph, scale, edgeWidth, roundEdge && edgeWidth > 0.0f};
    {
        std::lock_guard lock(cacheMutex());
        auto found = entries().find(key);
        if (found != entries().end())
            return found->second.shape;
    }
    auto shape = std::make_shared<GlyphShape>();
    shape->fill = face->outline(glyph).mapped(scale, scale, 0.0, 0.0);
    if (edgeWidth > 0.0f && !shape->fill.isEmpty())
        shape->stroke = shape->fill.strokeOutline(edgeWidth,
            roundEdge ? Platform::StrokeStyle::round() : Platform::StrokeStyle::plain());
    std::lock_guard lock(cacheMutex());
    if (entries().size() >= kMaxEntries)
        entries().clear();
    auto [it, inserted] = entries().emplace(key, Entry{face, shape});
    return it->second.shape;
}

void GlyphShapeCache::clear()
{
    std::lock_guard lock(cacheMutex());
    entries().clear();
}

} // namespace Media
