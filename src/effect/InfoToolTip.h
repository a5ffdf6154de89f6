#pragma once
// The tooltip through which effects tell about their media while the settings pane's row of
// their file (or scene) is hovered. The effects sit below the window layer, so start-up
// gives them the program's tooltip: shown just below the pointer, hidden at the next move.
#include <functional>
#include <string>

namespace Effect::InfoToolTip {

using Sink = std::function<void(const std::u16string& text)>;
// Empty: the texts go nowhere (no window, as in tools and tests).
void setSink(Sink sink);
void show(const std::u16string& text);
// The path alone, its variables expanded: what effects without media information tell.
// False for an empty path.
bool showPath(const std::u16string& path);

} // namespace Effect::InfoToolTip
