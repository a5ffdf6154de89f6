#pragma once
// An SVG document read from a file, checked, optionally recoloured and rendered at any size
// with QtSvg. Documents that would reach outside themselves (external files, external
// entities, style sheets) or expand entities without bound are refused.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/draw/DrawTypes.h"

namespace Platform {

// A document that is not accepted; what() says why, for the user.
class SvgRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SvgImage {
public:
    // The largest file and the deepest nesting read.
    static constexpr size_t kMaxFileBytes = 32u << 20;
    static constexpr int kMaxDepth = 256;
    // The most characters all declared entities may expand to together.
    static constexpr size_t kMaxEntityExpansion = 64u << 10;
    // The most characters all references in the document may expand to together.
    static constexpr size_t kMaxReferencedExpansion = 1u << 20;

    // Throws SvgRefused (unreadable, malformed, refused) with a clear text.
    static SvgImage load(const std::string& path);
    static SvgImage fromBytes(const std::string& bytes);
    ~SvgImage();
    SvgImage(SvgImage&&) noexcept;
    SvgImage& operator=(SvgImage&&) noexcept;

    // Whether every explicit colour fill has the same red, green and blue.
    bool isMonochrome() const { return monochrome; }
    // Whether the document is monochrome and the test's colour stayed clear: no colour
    // fill, only black ones (the colour unfilled shapes have anyway) or a first one without
    // alpha. Such a document gives its root a fill, so unfilled shapes take the colour it
    // is drawn in.
    bool foundColorClear() const { return foundClear; }
    // Whether the root element gives its own width or height.
    bool isSized() const { return sized; }

    // Sets the root's fill (the inherited colour of shapes without their own).
    void setRootFill(const DrawColor& color);
    // Gives every explicit colour fill the colour's red, green and blue; alphas stay.
    void recolor(const DrawColor& color);
    // Draws the whole document into the canvas's top-left width x height, the root's
    // viewBox fitted into it (its own coordinates 1:1 when it has none).
    void render(Canvas& canvas, int width, int height) const;

    // Gives colour variables ("var(--colorN, fallback)") the palette's colours, and the
    // context paints ("context-fill", "context-stroke") the context colour, as a colour
    // font's glyph documents use them.
    void resolveColors(const std::vector<DrawColor>& palette, const DrawColor& context);
    // Whether the document paints anything in the context colour.
    bool usesContextColor() const;
    // Draws the element with the id alone, its own coordinates times the scale, into a new
    // image just large enough, and where that image goes in those scaled coordinates.
    // Nothing when there is no such element or it has no area.
    std::optional<std::pair<Canvas, DrawRect>> renderElement(const std::string& id, double scale) const;

    struct Document;

private:
    explicit SvgImage(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document;
    bool monochrome = true;
    bool foundClear = true;
    bool sized = false;
    bool contextUsed = false;
};

} // namespace Platform
