#pragma once
// Asking for a file to read or to write. Both start from the current path (whole, never
// cut), preselect the filter entry of its extension and keep the program's other windows
// disabled while open; an initial name the dialog cannot take is dropped and the dialog
// opens without it.
#include <cstdint>
#include <string>
#include <vector>

namespace Dialog {

class FileDialogTemplate;

enum FileDialogFlags : uint32_t {
    kOverwritePrompt = 1,
};

// filter: pairs of description and patterns, each ended by a NUL (the file-name helpers'
// filter strings). True with the chosen path in `path`; false (path unchanged) on cancel.
bool showOpenFileDialog(std::u16string& path, const std::u16string& filter);
bool showSaveFileDialog(std::u16string& path, const std::u16string& filter, const std::u16string& title,
    FileDialogTemplate* strip, bool useDefaultExtension, uint32_t flags);

// The folders last used by the dialogs, one per kind of file, as the user's settings keep
// them (an export's folder among them).
std::vector<std::u16string> rememberedFolders();

} // namespace Dialog
