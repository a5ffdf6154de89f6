#pragma once
// Texts of a plugin's tables beyond the plain ones (copyPluginText): file-dialog filters,
// and the check that a table's name can stand in a settings section and a log line.
#include <cstddef>
#include <string>

#include "plugin/PluginLibrary.h"

namespace Plugin {
namespace TableText {

constexpr size_t kFilterLimit = 65536;

// A file-dialog filter: label and pattern pairs each ended by a NUL, the whole by an extra
// NUL. Read under the guard; a label without its pattern ends the list, and the whole is
// bounded, so a filter without its terminator ends at the limit. The copy has the form of
// the program's own filters (label NUL pattern NUL ..., the string's end the final NUL).
std::u16string copyFilter(const char16_t* filter, const char* place, const std::u16string& label,
    PluginLibrary* owner, size_t limit = kFilterLimit);
// Not empty, no control characters; else throws "invalid plugin name". Brackets are allowed:
// the settings reader keeps them inside a section name.
void checkName(const std::u16string& name, const char* place);

// A reader's or writer's table as the host keeps it: the record and its texts, copied.
template <class Table>
struct TableCopy {
    Table table{};
    std::u16string name;
    std::u16string filter;
    std::u16string information;
};

// Copies an input or output plugin's table (its name, file filter and information text
// with it) under the guard. The steps are named by the library, or by kind for a table of
// the program itself. A missing table or an unusable name throws.
template <class Table>
TableCopy<Table> copyMediaTable(const Table* source, const char* place, PluginLibrary* owner, const char16_t* kind)
{
    if (!source)
        throw System::Exception::make(place, "plugin table not found");
    TableCopy<Table> copy;
    const std::u16string label = owner ? owner->path() : std::u16string(kind);
    copyPluginRecord(&copy.table, source, sizeof(copy.table), place, label, owner);
    copy.name = copyPluginText(copy.table.name, place, label, owner);
    copy.filter = copyFilter(copy.table.file_filter, place, label, owner);
    copy.information = copyPluginText(copy.table.information, place, label, owner);
    checkName(copy.name, place);
    return copy;
}

} // namespace TableText
} // namespace Plugin
