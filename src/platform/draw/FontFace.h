#pragma once
// One face of a font file: glyph indices and shaping through HarfBuzz (vertical writing
// included), glyph outlines and the face's metrics through FreeType. Faces are opened once
// per file, index and simulation and shared; every call is safe from any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/draw/DrawPath.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/FontCatalog.h"

namespace Platform {

// Lengths in font design units; y grows upwards as fonts measure it.
struct FaceMetrics {
    int unitsPerEm = 1000;
    int ascent = 0;          // above the baseline, positive
    int descent = 0;         // below the baseline, positive
    int lineGap = 0;
    int strikeoutPosition = 0;   // above the baseline
    int strikeoutThickness = 0;
    int underlinePosition = 0;   // negative below the baseline
    int underlineThickness = 0;
};

// A glyph's box and advances in design units (y up). Bearings are measured inwards from
// the advance box: left/right from the horizontal advance, top/bottom from the vertical
// advance that starts at verticalOriginY.
struct GlyphMetrics {
    int advanceWidth = 0;
    int advanceHeight = 0;
    int leftSideBearing = 0;
    int rightSideBearing = 0;
    int topSideBearing = 0;
    int bottomSideBearing = 0;
    int verticalOriginY = 0;
};

// One glyph of a shaped run, in design units.
struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;    // index of its first UTF-16 unit
    int advanceX = 0;
    int advanceY = 0;        // downwards in vertical writing (positive)
    int offsetX = 0;
    int offsetY = 0;         // downwards
};

// One layer of a layered colour glyph: an outline glyph of the same face filled in one
// colour, or in the text's own colour.
struct ColorLayer {
    uint32_t glyph = 0;
    bool foreground = false;
    DrawColor color;
};

// A colour glyph's picture at one size: the image and where it goes, in pixels from the
// glyph's horizontal origin on the baseline (y down). A picture that follows the text
// paints parts in the text's colour, so it is made again for another colour.
struct ColorPicture {
    Canvas image;
    DrawRect box;
    bool followsText = false;
};

class FontFace {
public:
    // Opens (or finds the open) face. Bold or italic simulation applies when the file's
    // face is lighter or upright than asked. Throws std::runtime_error when the file is
    // not a usable font.
    static std::shared_ptr<FontFace> open(const FontFile& file, bool simulateBold, bool simulateItalic);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFile& file() const { return fontFile; }
    const FaceMetrics& metrics() const { return faceMetrics; }
    // 0 when the face has no glyph for the character.
    uint32_t glyphIndex(char32_t codePoint) const;
    // The glyph of the character as vertical writing shows it (rotated punctuation, small
    // kana placed for vertical lines); the horizontal glyph when the font has no variant.
    uint32_t verticalGlyphIndex(char32_t codePoint) const;
    GlyphMetrics glyphMetrics(uint32_t glyph) const;
    // The outline in design units with y pointing down and the origin at the horizontal
    // origin on the baseline; filled with the winding rule. Made once per glyph.
    const DrawPath& outline(uint32_t glyph) const;
    // Whether the glyph is drawn in its own colours (layers or a picture) instead of its
    // outline.
    bool isColorGlyph(uint32_t glyph) const;
    // The glyph's colour layers in the first palette, bottom first; none for a glyph
    // without layers.
    std::vector<ColorLayer> colorLayers(uint32_t glyph) const;
    // The glyph's picture (its SVG document drawn in the first palette, else its bitmap)
    // at an em size in pixels; none for a glyph without one, or whose document cannot be
    // drawn. Context paints of a document take the text colour.
    std::optional<ColorPicture> colorPicture(uint32_t glyph, float pixelsPerEm, const DrawColor& text) const;
    // Shapes a text left to right (or top to bottom), without font fallback.
    std::vector<ShapedGlyph> shape(std::u16string_view text, bool vertical) const;

private:
    struct Handles;
    FontFace(const FontFile& file, bool simulateBold, bool simulateItalic);

    FontFile fontFile;
    bool bold;
    bool italic;
    FaceMetrics faceMetrics;
    std::unique_ptr<Handles> handles;
    mutable std::mutex mutex;
    mutable std::unordered_map<uint32_t, DrawPath> outlines;
    mutable std::unordered_map<char32_t, uint32_t> verticalGlyphs;
    mutable std::unordered_map<uint32_t, bool> colorGlyphs;
    bool colorLayersPresent = false;
    bool colorBitmapsPresent = false;
    bool colorDocumentsPresent = false;

    std::vector<DrawColor> palette() const;
    std::optional<ColorPicture> documentPicture(uint32_t glyph, float pixelsPerEm, const DrawColor& text) const;
    std::optional<ColorPicture> bitmapPicture(uint32_t glyph, float pixelsPerEm) const;
    // The glyph's BGRA bitmap in the strike nearest the size, as FreeType decodes it;
    // without the image, only its box.
    std::optional<ColorPicture> strikeBitmap(uint32_t glyph, float pixelsPerEm, bool withImage) const;
};

} // namespace Platform
