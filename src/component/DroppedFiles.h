#pragma once
// Files dropped on the timeline or the preview become objects: one layer per file, from a
// first layer down, all at one frame. Shared by both panes so they place alike.
#include <cstdint>
#include <string>
#include <vector>

namespace Component {

// Drops open regular files only: a folder, a device or a pipe is never read as media.
bool isRegularFile(const std::u16string& path);
// An object or effect alias file (by its extension, in any case).
bool isAliasFile(const std::u16string& path);

// Creates the objects; a file nothing reads stops the drop with the deferred error (the
// files before it stay). separateAudio splits a movie's sound off where that is possible.
bool placeDroppedFiles(const std::vector<std::u16string>& files, int32_t layer, int32_t frame, bool separateAudio);

} // namespace Component
