#pragma once
// A report list inside a template dialog: lines of texts in columns, each line standing for
// one item of the dialog layer (an index it gives), its texts asked for whenever they are
// painted. The list sorts nothing and keeps no state of its own beyond the line order and
// the columns: clicks, drags, header clicks and the context request go to the handlers,
// which decide. The list never keeps the keyboard focus.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DialogHost.h"

class QWidget;

namespace Platform {

class ListView {
public:
    struct Handlers {
        std::function<std::u16string(int32_t item, int32_t column)> text;
        // Set: the first column shows a check box with this state.
        std::function<bool(int32_t item)> checked;
        // A left press on a cell (line, column, whether on the check box).
        std::function<void(int32_t line, int32_t column, bool onCheckBox)> press;
        // The pointer moved with the button held over a line (-1: none), after any scroll.
        std::function<void(int32_t line)> drag;
        std::function<void()> release;
        // A right press, then the right release over a line (-1: off the lines).
        std::function<void()> rightPress;
        std::function<void(int32_t line)> contextMenu;
        std::function<void(int32_t column)> headerClicked;
        // The list scrolled (an open cell editor closes).
        std::function<void()> scrolled;
        // The pointer moved without a button over a cell (-1, -1: off the cells); the line
        // under it is selected.
        std::function<void(int32_t line, int32_t column, bool onCheckBox)> hover;
    };

    ListView(DialogHost& host, int x, int y, int width, int height, Handlers handlers);
    ~ListView();
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    void setColumns(const std::vector<std::pair<std::u16string, int>>& captionsAndWidths);
    // The items shown, line by line.
    void setLines(std::vector<int32_t> items);
    const std::vector<int32_t>& lines() const;
    // Texts and check boxes asked for again.
    void refresh();
    // The cell's rectangle in the dialog's client coordinates.
    DialogRect cellRect(int32_t line, int32_t column) const;
    void selectLine(int32_t line);
    int32_t selectedLine() const;
    // Scrolls the lines by a distance in pixels (positive: down).
    void scrollBy(int pixels);
    // Moves the horizontal scroll bar by so many pixels, as a user dragging it would.
    void scrollSideways(int pixels);
    // Hands the keyboard focus to the dialog the list lies in.
    void focusDialog();
    QWidget* widget() const;
    // The window the list lies in.
    QWidget* window() const;
    // A cell editor (a control of the same dialog) shown over the cell, above the list, focused.
    void placeOver(DialogControl& control, int32_t line, int32_t column);
    // The pointer's shape over the list: the hand, the drag cursor or the default.
    enum class Pointer { Default, Hand, Drag };
    void setPointer(Pointer pointer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Platform
