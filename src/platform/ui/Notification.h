#pragma once
// The notice at the end of an export: a desktop notification and a sound of the user's.
#include <string>

namespace Platform {

// A desktop notification through the system tray where one exists; false when none could
// be shown (the caller logs the text instead). Automation mode shows none.
bool showNotification(const std::u16string& title, const std::u16string& text);
// Plays a sound file without waiting; a file that cannot be played is ignored.
void playSoundFile(const std::u16string& path);

} // namespace Platform
