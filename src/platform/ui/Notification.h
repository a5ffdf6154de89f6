#pragma once
// The sound of the user's choice at the end of an export (the message itself is the window
// layer's notification balloon).
#include <string>

namespace Platform {

// Plays a sound file without waiting; a file that cannot be played is ignored.
void playSoundFile(const std::u16string& path);

} // namespace Platform
