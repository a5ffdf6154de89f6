#pragma once
// The keys of the Edit and Display menus that the timeline needs before those menus exist:
// undo, redo, one frame forward and back, and preview play/pause. The menus take them over
// (same names) when they are built.
namespace Component {
void registerInterimShortcuts();
}
