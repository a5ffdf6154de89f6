#pragma once
// File-name variables ("%AppData%", "%Plugin%", ...) and path helpers.
//
// Paths use "/" inside the program. Stored paths may still carry "\" (older files and
// the texts of the format); every helper here accepts both as a separator, and expanding
// a known variable turns the separators of the whole path into "/".
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace System::FileName {

using VariableList = std::unordered_map<std::u16string, std::u16string>;

// The eleven variables for an installation folder (the executable's folder): the data
// folder is installFolder/data when that folder exists, else fallbackDataFolder (created
// with mode 0700). Creates the data folder and its sub-folders. Throws on failure.
VariableList buildVariableList(const std::u16string& installFolder, const std::u16string& fallbackDataFolder);
// Builds the process-wide table once (executable folder, $XDG_DATA_HOME/tarvok2).
void initializeVariableList();
// Replaces the process-wide table (tests and tools that run outside an installation).
// Call it before any thread expands paths.
void setVariableList(VariableList list);
// The folder of a token such as u"%AppData%", or an empty string.
std::u16string getVariable(std::u16string_view token);

void expandVariable(std::u16string& path);
std::u16string expand(std::u16string_view path);

std::u16string getDirectory(std::u16string_view path); // before the last separator
std::u16string getFileName(std::u16string_view path);  // after the last separator
std::u16string getBaseName(std::u16string_view path);  // file name without its extension
std::u16string getExtension(std::u16string_view path); // lower-case, without the dot
// folder (with its own trailing separator) + base_YYYY-MM-DD_hh-mm-ss-mmm.ext, expanded.
std::u16string makeTimeStampedName(std::u16string_view folder, std::u16string_view base, std::u16string_view extension);

// File-dialog filters: pairs of display name and pattern list ("*.png;*.jpg"), each
// followed by a NUL, the whole ended by an extra NUL.
std::u16string makeFilterString(const char16_t* pairs);
std::vector<std::u16string> getFilterExtensions(const std::u16string& filter);
int findFilterIndex(const std::u16string& filter, std::u16string_view path);   // 1-based, 0 = none
std::u16string getFilterExtension(const std::u16string& filter, int index);  // 0-based pair
// The pairs as (display name, pattern list), for the platform's file dialogs.
std::vector<std::pair<std::u16string, std::u16string>> getFilterPairs(const std::u16string& filter);

// The program's own filters.
const std::u16string& projectFilter(); // "ProjectFile (*.tvp2)" "*.tvp2"; "AllFile (*.*)" "*.*"
const std::u16string& svgFilter();
const std::u16string& modelFilter();
const std::u16string& pngFilter();
const std::u16string& anyFileFilter();

} // namespace System::FileName
