/*
 * Draws the style icons from SVG text built into the program. get renders an icon the first time
 * its index is asked for and keeps the canvas in icons, so later calls return the same picture
 * without parsing again. kDrawings holds the markup in index order, and the macros before it put
 * that markup together from string literals at compile time.
 */
#include "window/StyleIconTable.h"

#include <stdexcept>
#include <string>

#include "platform/draw/SvgImage.h"

namespace Window {
namespace {

// The drawings, in the table's order, on a 32 x 32 grid: light ink (#e8e8e8), grey for the
// switched-off variants, and their own colours for the few coloured ones.
#define SVG(body) "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>" body "</svg>"
// The colour must be a string literal, since it is joined with the literals around it; a variable
// would not compile. The markup uses single quotes so that the C++ strings need no escapes.
#define CAMERA(c)                                                                                                     \
    SVG("<g fill='" c "'><rect x='3' y='10' width='18' height='14' rx='2'/><polygon points='22,14 29,10 29,24 22,20'/>" \
        "<circle cx='8' cy='6' r='3'/><circle cx='16' cy='6' r='3'/></g>")
// A dashed frame around two rings and two strokes that cross at (16, 15), like open scissors. Only
// the stroke takes the colour; fill='none' keeps the rings open.
#define CUT(c)                                                                                                        \
    SVG("<g fill='none' stroke='" c "' stroke-width='2'><rect x='3' y='3' width='26' height='26' stroke-dasharray='3 2'/>" \
        "<circle cx='11' cy='22' r='3.5'/><circle cx='21' cy='22' r='3.5'/><line x1='13' y1='19' x2='22' y2='7'/>"     \
        "<line x1='19' y1='19' x2='10' y2='7'/></g>")
// Two rounded bars 15 units wide, starting at x 3 and x 14, so they overlap from 14 to 18 and read
// as joined links. A radius of 5 on a height of 10 makes the ends fully round.
#define LINK(c)                                                                                                       \
    SVG("<g fill='none' stroke='" c "' stroke-width='3'><rect x='3' y='11' width='15' height='10' rx='5'/>"              \
        "<rect x='14' y='11' width='15' height='10' rx='5'/></g>")

// The position is the icon's index, so inserting or moving a drawing changes what callers get:
// CAMERA fills 0 to 2, CUT 10 and 11, LINK 12 and 13. Mind the comma after each entry: without it
// two neighbouring literals merge into one string, all later icons move down by one and the last
// pointer is null.
const std::array<const char*, StyleIconTable::kCount> kDrawings = {
    CAMERA("#4cc94c"),
    CAMERA("#f4f4f4"),
    CAMERA("#8c8c8c"),
    SVG("<rect x='2' y='2' width='28' height='28' fill='#000'/><polygon points='16,6 26,18 20,18 20,26 12,26 12,18 6,18' fill='#e8e8e8'/>"),
    SVG("<rect x='2' y='2' width='28' height='28' fill='#000'/><polygon points='16,26 26,14 20,14 20,6 12,6 12,14 6,14' fill='#e8e8e8'/>"),
    SVG("<g fill='none' stroke='#e8e8e8' stroke-width='3'><path d='M6 14 A10 10 0 0 1 24 9'/><path d='M26 18 A10 10 0 0 1 8 23'/></g>"
        "<polygon points='21,3 28,10 20,12' fill='#e8e8e8'/><polygon points='11,29 4,22 12,20' fill='#e8e8e8'/>"),
    SVG("<g fill='#e8e8e8'><polygon points='4,12 10,12 17,5 17,27 10,20 4,20'/></g>"
        "<g fill='none' stroke='#e8e8e8' stroke-width='2'><path d='M21 11 Q25 16 21 21'/><path d='M24 7 Q31 16 24 25'/></g>"),
    SVG("<g fill='none' stroke='#e8e8e8' stroke-width='3'><circle cx='13' cy='13' r='9'/><line x1='20' y1='20' x2='29' y2='29'/>"
        "<line x1='13' y1='8' x2='13' y2='18'/><line x1='8' y1='13' x2='18' y2='13'/></g>"),
    SVG("<rect x='6' y='14' width='20' height='15' rx='2' fill='#e8e8e8'/><path d='M10 14 V9 A6 6 0 0 1 22 9 V14' fill='none' stroke='#e8e8e8' stroke-width='3'/>"),
    SVG("<rect x='6' y='14' width='20' height='15' rx='2' fill='#8c8c8c'/><path d='M10 14 V9 A6 6 0 0 1 22 7' fill='none' stroke='#8c8c8c' stroke-width='3'/>"),
    CUT("#e8e8e8"),
    CUT("#8c8c8c"),
    LINK("#e8e8e8"),
    LINK("#8c8c8c"),
    SVG("<rect x='3' y='5' width='26' height='22' fill='#e8e8e8'/><g fill='#000'><rect x='9' y='9' width='14' height='14'/>"
        "<rect x='4' y='7' width='3' height='3'/><rect x='4' y='14' width='3' height='3'/><rect x='4' y='21' width='3' height='3'/>"
        "<rect x='25' y='7' width='3' height='3'/><rect x='25' y='14' width='3' height='3'/><rect x='25' y='21' width='3' height='3'/></g>"),
    SVG("<rect x='3' y='6' width='26' height='20' fill='none' stroke='#e8e8e8' stroke-width='2'/><circle cx='10' cy='12' r='3' fill='#e8e8e8'/>"
        "<polygon points='4,25 13,15 19,21 23,17 28,25' fill='#e8e8e8'/>"),
    SVG("<g fill='#e8e8e8'><circle cx='16' cy='16' r='9'/><rect x='14' y='2' width='4' height='28'/><rect x='2' y='14' width='28' height='4'/>"
        "<rect x='14' y='2' width='4' height='28' transform='rotate(45 16 16)'/><rect x='14' y='2' width='4' height='28' transform='rotate(-45 16 16)'/></g>"
        "<circle cx='16' cy='16' r='4' fill='#000'/>"),
    SVG("<g fill='#e8e8e8'><polygon points='12,3 14,11 22,13 14,15 12,23 10,15 2,13 10,11'/><polygon points='24,16 25.5,21 30,22.5 25.5,24 24,29 22.5,24 18,22.5 22.5,21'/></g>"),
    SVG("<g fill='#e8e8e8'><rect x='5' y='4' width='22' height='5'/><rect x='13' y='4' width='6' height='24'/></g>"),
    SVG("<g fill='#e8e8e8'><polygon points='20,6 26,12 11,27 5,27 5,21'/><rect x='20' y='2' width='8' height='8' rx='2' transform='rotate(45 24 6)'/></g>"),
    SVG("<circle cx='16' cy='16' r='12' fill='none' stroke='#e8e8e8' stroke-width='3'/><polyline points='16,8 16,16 22,19' fill='none' stroke='#e8e8e8' stroke-width='3'/>"),
    SVG("<g fill-opacity='0.8'><circle cx='16' cy='11' r='8' fill='#e03030'/><circle cx='11' cy='20' r='8' fill='#30c030'/><circle cx='21' cy='20' r='8' fill='#3060f0'/></g>"),
    SVG("<g fill='none' stroke='#e8e8e8' stroke-width='2'><rect x='3' y='11' width='16' height='16'/><rect x='8' y='7' width='16' height='16'/><rect x='13' y='3' width='16' height='16'/></g>"),
    SVG("<g fill='none' stroke='#e8e8e8' stroke-width='3'><circle cx='13' cy='13' r='9'/><line x1='20' y1='20' x2='29' y2='29'/></g>"),
};
#undef SVG
#undef CAMERA
#undef CUT
#undef LINK

} // namespace

const Platform::Canvas& StyleIconTable::get(size_t index)
{
    // A bad index throws here, unlike in StyleBrushTable::get, which falls back to an entry of its
    // own. The check must come before both array accesses below.
    if (index >= kCount)
        throw std::out_of_range("style icon index " + std::to_string(index));
    // A reference to the slot, so that the assignment below fills the table itself.
    auto& icon = icons[index];
    if (!icon) {
        // Drawn in a local canvas and stored only when finished: if parsing or rendering throws,
        // the slot stays empty and the next call tries again instead of returning a half-drawn
        // icon.
        auto canvas = std::make_unique<Platform::Canvas>(kSize, kSize, Platform::CanvasFormat::Bgra8);
        // Starts fully transparent, because most drawings cover only part of the square and the
        // rest must let the background through.
        canvas->clear({0, 0, 0, 0});
        // The viewBox maps the 32-unit grid onto kSize pixels, so a new kSize needs no change to
        // the coordinates in the drawings.
        Platform::SvgImage::fromBytes(kDrawings[index]).render(*canvas, kSize, kSize);
        icon = std::move(canvas);
    }
    return *icon;
}

} // namespace Window
