#pragma once
// A colour pick ends at the next click anywhere in the program, or when the user goes to
// another program. The program's own drawing
// reports its presses through its windows' input stream, but a toolkit widget inside one of its
// windows (the menu bar, the explorer's file list) takes a press for itself. While a catch is
// set, the next left press on such a widget runs the handler instead: the widget sees neither
// the press nor its release. Windows opened after the catch was set (dialogs, menus) are left
// alone. Main thread only.
#include <functional>

namespace Platform {

// Sets the handler, run once at the caught press; an empty handler ends the catch.
void catchWidgetPress(std::function<void()> handler);

// Runs f at the next turn of the loop when by then none of the program's windows is active: the
// user went to another program. A click from one of the program's windows into another moves
// the activation between them (the old one hears of it before the click arrives) and leaves f
// unrun.
void afterProgramDeactivation(std::function<void()> f);

} // namespace Platform
