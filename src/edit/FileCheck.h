#pragma once
// Paths that come from files and drops are opened only when they name a regular file: a
// folder, a device or a pipe would block or fail in strange ways.
#include <filesystem>
#include <string>

#include "system/FileName.h"
#include "system/Text.h"

namespace Edit {

inline bool isRegularFile(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(System::WideToUtf8(System::FileName::expand(path))), error);
}

} // namespace Edit
