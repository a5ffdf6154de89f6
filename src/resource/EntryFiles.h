#pragma once
// What the figure and transition lists share: their files found in a folder, and their
// entries' menu names.
#include <string>
#include <string_view>
#include <vector>

namespace Resource {

// Every regular file directly in the folder (a leading file-name variable expanded) whose
// extension, case ignored, is the one given; sorted by path in UTF-16 code-unit order.
std::vector<std::u16string> listEntryFiles(const std::u16string& folder, std::u16string_view extension);

template <class Entry>
std::vector<std::u16string> entryNames(const std::vector<Entry>& entries)
{
    std::vector<std::u16string> out;
    for (const Entry& e : entries)
        out.push_back(e.name);
    return out;
}

// -1 when no entry has the name.
template <class Entry>
int findEntry(const std::vector<Entry>& entries, const std::u16string& name)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace Resource
