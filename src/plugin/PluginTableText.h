#pragma once
// Texts read out of a plugin's tables. The host copies each text once, when it takes the
// table, so later code never follows a plugin pointer again; the copies are bounded, so a
// text without its terminator ends at the limit instead of running through memory. Callers
// read inside the guarded call, where a bad pointer becomes a plugin failure.
#include <cstddef>
#include <string>

namespace Plugin::TableText {

constexpr size_t kTextLimit = 4096;
constexpr size_t kFilterLimit = 65536;

// The text up to its NUL (at most limit units); empty for a null pointer.
std::u16string copy(const char16_t* text, size_t limit = kTextLimit);
// A file-dialog filter: label and pattern pairs each ended by a NUL, the whole by an extra
// NUL. A label without its pattern ends the list; the copy always ends with the two NULs of
// a complete filter (or is empty).
std::u16string copyFilter(const char16_t* filter, size_t limit = kFilterLimit);
// A name that can stand in a settings section and a log line: not empty, no control
// characters, no "[" or "]". Throws "invalid plugin name" with the place otherwise.
void checkName(const std::u16string& name, const char* place);

} // namespace Plugin::TableText
