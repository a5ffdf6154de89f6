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

// With the edit option that adapts an empty scene on, one media file dropped on a scene that
// holds no object first gives the scene its size and rates.
void adjustSceneToDroppedFiles(const std::vector<std::u16string>& files);

// Creates the objects; a file nothing reads stops the drop with the deferred error (the
// files before it stay). With the timeline's option on, a movie's sound is split off where
// that is possible, whichever pane took the drop.
bool placeDroppedFiles(const std::vector<std::u16string>& files, int32_t layer, int32_t frame);

} // namespace Component
