#pragma once
// Lays out and draws tagged text glyph by glyph: colour, font, size, style, position,
// display speed, waits and clears inline; edges or shadows, strikethrough, horizontal or
// vertical writing, line alignment, a typewriter effect over time, and a per-character
// mode that draws every character into its own cell of an atlas.
//
// One object serves one text for one frame: a measuring pass (drawLines(nullptr)) gives
// the extents, then draw() paints into an image of that size (or an atlas).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/FontFace.h"
#include "media/ResourceBuffer.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/Painter.h"

namespace Media {

class TextDraw {
public:
    struct Parameters {
        std::u16string text;
        std::u16string font;           // empty: the default family
        float size = 34.0f;
        float edgeRatio = 0.0f;        // default edge width = edgeRatio x size
        float shadowAlpha = 0.0f;      // above 0: the decoration is a shadow
        bool roundEdges = false;
        bool bold = false;
        bool italic = false;
        bool vertical = false;
        float alignment = 0.0f;        // 0 start, 0.5 centre, 1 end
        float letterSpacing = 0.0f;
        float lineSpacing = 0.0f;
        double currentTime = 0.0;
        double displaySpeed = 0.0;     // characters per second; 0 shows all at once
        Platform::DrawColor fillColor{1, 1, 1, 1};
        Platform::DrawColor edgeColor{0, 0, 0, 1};
        // Called every few hundred characters of a pass: a caller that must stop in time (a
        // script past its time limit) throws from it, and the pass ends there.
        std::function<void()> checkpoint;
    };

    struct LineRecord {
        float height, baseline, offset, length;
    };

    struct CharacterRecord {
        int index;
        float time;
        int cellX, cellY, cellWidth, cellHeight;
        float centerX, centerY, z;
    };

    // Looks a preset colour up by name (the effect registry's table); unset finds none.
    using PresetColorLookup = std::function<std::optional<Platform::DrawColor>(const std::u16string&)>;
    static void setPresetColorLookup(PresetColorLookup lookup);

    explicit TextDraw(Parameters parameters);

    // One full pass over the text; no target is the measuring pass.
    void drawLines(Platform::Painter* target);
    // Draws into the image when the measuring pass saw at least one character.
    void draw(Platform::Canvas& image);
    // The same into a GPU image (drawn on the CPU, then uploaded over its pixels).
    void draw(ResourceBuffer& image);
    // Per character: a new image of its cell, and its index, display time and centre.
    using SplitCallback = std::function<void(Platform::Canvas&& image, int index, float time, float x, float y, float z)>;
    void splitCharacters(const Platform::Canvas& atlas, const SplitCallback& callback) const;
    using BufferSplitCallback = std::function<void(ResourceBufferPtr image, int index, float time, float x, float y, float z)>;
    void splitCharacters(const ResourceBuffer& atlas, const BufferSplitCallback& callback) const;

    void setPerCharacter(bool on) { perCharacter = on; }

    float width = 0, height = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    float atlasWidth = 0, atlasHeight = 0;
    const std::vector<LineRecord>& lineRecords() const { return lines; }
    const std::vector<CharacterRecord>& characterRecords() const { return records; }
    int characterCount() const { return measuredCharacters; }
    // After a pass: the time at which the character after the last one would appear.
    double totalTime() const { return nextTime; }

private:
    struct Strike {
        float position = 0, thickness = 0, start = 0, end = 0;
        bool pending = false;
    };

    void startPass();
    void applyStyle(float newSize, float newEdge);
    void raiseLineToFace();
    void makeBrushes();
    void beginLine();
    bool layoutLine();
    void endLine();
    void advanceLine();
    bool applyTag(const struct TextTag& tag);
    void clearText();
    void layoutCharacter(char32_t codePoint);
    void measureGlyph();
    void drawGlyph(float x, float y);
    bool drawColorGlyph(float glyphX, float glyphY);
    void addStrike(float position, float start, float end);
    void flushStrike();
    std::optional<Platform::DrawColor> parseColor(std::u16string_view text) const;

    Parameters p;
    Platform::Painter* target = nullptr;
    bool measured = false;
    bool perCharacter = false;
    int measuredCharacters = 0;

    size_t position = 0;
    uint32_t steps = 0; // characters and tags passed, for the checkpoint
    float penX = 0, penY = 0, penZ = 0;
    LineRecord line{0, 0, 0, 0};
    std::vector<LineRecord> lines;
    int firstVisible = 0;

    double secondsPerCharacter = 0, nextTime = 0;
    int sinceClear = 0, characterIndex = 0, lineIndex = 0, lineCharacters = 0;

    std::u16string fontName;
    float size = 0, edge = 0, shadowOffset = 0, inner1 = 0, inner2 = 0;
    bool bold = false, italic = false, strikethrough = false;
    FontFace face;
    FontGlyph glyph;

    Platform::DrawColor fillColor, edgeColor;
    Platform::Brush fillBrush, edgeBrush;

    float rowX = 0, rowY = 0, rowHeight = 0;
    int cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
    std::vector<CharacterRecord> records;
    Strike strike;
};

} // namespace Media
