#pragma once
// A font face at one size, with the line metrics that glyph layout needs, and the
// metrics of one glyph of it. Characters the face lacks come from the fallback family.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/draw/FontFace.h"

namespace Media {

class FontFace {
public:
    // Replaces the face (resolved through the font registry) and recomputes the metrics.
    void setFont(const std::u16string& name, float size, bool bold, bool italic, bool strikethrough, bool vertical);

    // The face that draws the character: this one, or the fallback when this one lacks it.
    const std::shared_ptr<Platform::FontFace>& faceFor(char32_t codePoint, uint32_t& glyph) const;

    std::shared_ptr<Platform::FontFace> face;
    float size = 0.0f;
    bool vertical = false;
    float lineAdvance = 0.0f;
    float baseline = 0.0f;
    float strikeThickness = 0.0f;
    float strikePosition = 0.0f;
    float scale = 0.0f;

private:
    bool bold = false, italic = false;
    mutable std::shared_ptr<Platform::FontFace> fallback;
    mutable std::unordered_map<char32_t, std::shared_ptr<Platform::FontFace>> characterFaces;
};

// One character's glyph with its metrics in pixels (design units times the face's scale).
struct FontGlyph {
    float advanceX = 0, advanceY = 0;
    float originOffsetX = 0, originOffsetY = 0;
    float leftBearing = 0, rightBearing = 0, topBearing = 0, bottomBearing = 0;
    float leftOverhang = 0, rightOverhang = 0, topOverhang = 0, bottomOverhang = 0;
    char32_t codePoint = 0;
    uint32_t glyph = 0;
    float scale = 0;                           // of the face that draws it
    Platform::GlyphMetrics design;
    std::shared_ptr<Platform::FontFace> face;  // the face that draws it

    void setGlyph(const FontFace& font, char32_t codePoint, float lineBaseline);
    void setGlyphVertical(const FontFace& font, char32_t codePoint, float lineBaseline);

private:
    void scaleMetrics();
};

} // namespace Media
