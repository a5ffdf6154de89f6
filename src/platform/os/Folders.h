#pragma once
// Where the program lives and where a user's data goes, and making folders.
// Paths are UTF-8 with "/" separators. No function here throws: failures come back as
// errno values (0 = success) or empty results with errno set.
#include <string>

namespace Platform {

// The running executable's absolute path (from /proc/self/exe); empty with errno set
// when it cannot be read.
std::string executablePath();

// The user's data home: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the password database's home when HOME is unset). Empty with
// errno set when there is no home at all.
std::string dataHome();

// Creates a folder and its missing parents with the given mode (before the umask).
// An existing folder is fine. Returns 0 or the errno of the first failure.
int makeFolders(const std::string& path, unsigned mode);

} // namespace Platform
