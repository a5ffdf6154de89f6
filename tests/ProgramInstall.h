#pragma once
// A private installation of a program of ours (the binary beside its own data folder) for a
// test or bench run.
#include <filesystem>
#include <system_error>

namespace TestSupport {

// The binaries carry their debug information (hundreds of MB each): a copy per test fills the
// disk when many tests run at once, or when a killed test leaves its folder behind. A hard link
// costs nothing, and the program still finds its folder from the name it was started by; a copy
// is the fallback where the temporary folder is on another file system.
inline void placeProgram(const std::filesystem::path& binary, const std::filesystem::path& target)
{
    std::error_code ec;
    std::filesystem::create_hard_link(binary, target, ec);
    if (ec)
        std::filesystem::copy_file(binary, target);
}

} // namespace TestSupport
