#pragma once
// Whether a run of the program left its running marker in the data folder: it is removed only
// at a clean end.
#include <filesystem>

namespace TestSupport {

inline bool hasRunningMarker(const std::filesystem::path& dataFolder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, ec))
        if (entry.path().extension() == ".marker")
            return true;
    return false;
}

} // namespace TestSupport
