#pragma once
// The one drop-down list of the program, shared by every combo-like control: filled with
// texts and their functions, opened below (or above) an anchor, stepped with the wheel by
// its owner. Escape closes it without a choice; a click runs the item's function once and
// closes it (with Ctrl held it stays open); losing the focus closes it.
#include <cstdint>
#include <functional>
#include <string>

class QListWidget;

namespace Platform {
class TopWindow;
}

namespace Window {
namespace ListBox {

// Before the list is filled: closes it when open and clears the selection.
void initialize();
void addItem(const std::u16string& text, std::function<void()> function, bool selected = false);
// anchor: client coordinates of the window; nothing when already open.
void show(Platform::TopWindow* window, int32_t x, int32_t y, int32_t width, int32_t anchorHeight, const void* owner);
void close();
// Runs the selected item's function; the list stays open.
void choose();
void step(int32_t delta);
bool isOpen();
const void* owner();
int32_t count();
int32_t selection();

// The list's height for a count of items: at most a quarter of the main window's height
// (at least 256), plus the frame.
int32_t listHeight(int32_t count, int32_t itemHeight, int32_t mainHeight);
QListWidget* widget();

} // namespace ListBox
} // namespace Window
