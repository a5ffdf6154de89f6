#pragma once
// A test tool: while a screen test asks for it in automation mode (TARVOK2_AUTOMATION_PAINTED
// names a file), every text the program paints is written there with its place on the screen,
// "x y width height text" a line, in the order drawn; a test then reads what the windows show
// rather than what the model holds. The program's own controls write each text as they draw
// it. Of the toolkit's widgets each paint writes the items it shows with their rectangles:
// the entries of menus and of the menu bar (a shown key after a tab), the cells of lists
// (empty ones too, so that a cleared cell reads empty; a check box as "[x] " or "[ ] " before
// the text), the captions of buttons, and what labels show (of a label too narrow for its
// text, "…" stands for the part cut). Outside automation mode it does nothing.
#include <memory>
#include <string>

namespace Platform {

class PaintedTextLog {
public:
    PaintedTextLog();
    ~PaintedTextLog();
    PaintedTextLog(const PaintedTextLog&) = delete;
    PaintedTextLog& operator=(const PaintedTextLog&) = delete;
    // Drops what was written so far: a test reads the program's windows from the end of
    // start-up on, where start-up's own questions were read while they were shown.
    void startOver();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;
};

// Whether painted texts are written now.
bool paintedTextsLogged();
// One painted text at its desktop rectangle.
void logPaintedText(int x, int y, int width, int height, const std::u16string& text);

} // namespace Platform
