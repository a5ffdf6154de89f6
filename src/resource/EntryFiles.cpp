/*
 * Collects the paths of one folder's files by extension and sorts them, for lists that build their
 * entries from files.
 */
#include "resource/EntryFiles.h"

#include <algorithm>
#include <filesystem>

#include "system/FileName.h"
#include "system/Text.h"

namespace Resource {

std::vector<std::u16string> listEntryFiles(const std::u16string& folder, std::u16string_view extension)
{
    std::vector<std::u16string> files;
    std::u16string expanded = System::FileName::expand(folder);
    std::error_code error;
    std::filesystem::path path(System::WideToUtf8(expanded));
    // With the error code, a missing folder tests false instead of throwing, so it gives an empty
    // list.
    if (expanded.empty() || !std::filesystem::is_directory(path, error))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::u16string file = System::Utf8ToWide(entry.path().string());
        if (entry.is_regular_file(error) && System::FileName::getExtension(file) == extension)
            files.push_back(std::move(file));
    }
    // Directory iteration has no defined order; sorting keeps the resulting entries in a stable
    // order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace Resource
