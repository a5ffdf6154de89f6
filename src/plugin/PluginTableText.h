#pragma once
// Texts of a plugin's tables beyond the plain ones (copyPluginText): file-dialog filters,
// and the check that a table's name can stand in a settings section and a log line.
#include <cstddef>
#include <string>

namespace Plugin {

class PluginLibrary;

namespace TableText {

constexpr size_t kFilterLimit = 65536;

// A file-dialog filter: label and pattern pairs each ended by a NUL, the whole by an extra
// NUL. Read under the guard; a label without its pattern ends the list, and the whole is
// bounded, so a filter without its terminator ends at the limit. The copy has the form of
// the program's own filters (label NUL pattern NUL ..., the string's end the final NUL).
std::u16string copyFilter(const char16_t* filter, const char* place, const std::u16string& label,
    PluginLibrary* owner, size_t limit = kFilterLimit);
// Not empty, no control characters, no "[" or "]"; else throws "invalid plugin name".
void checkName(const std::u16string& name, const char* place);

} // namespace TableText
} // namespace Plugin
