#pragma once
// In automation mode on an X server, a screen test asks whether the program has handled
// the input it sent: after its keys and clicks it changes the root window's
// _TARVOK2_INPUT_SYNC property. The server delivers that change behind the input, and the
// program logs "input sync." once the events before it, and the drawing they asked for,
// have been handled. Outside automation mode, or without X, nothing is installed.
namespace Platform {

// Called once the Qt application exists; does nothing unless it is wanted.
void installInputSync();

} // namespace Platform
