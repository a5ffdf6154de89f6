#pragma once
// What the trust list needs to know of a plugin or script file: who could have written
// it, and a digest of its bytes; and copying files so that nobody else can change them.
// Paths are UTF-8. Nothing here throws.
#include <string>

namespace Platform {

struct FileSafety {
    bool regular = false;          // exists and is a regular file (links followed)
    bool foreignOwner = false;     // owned by neither this user nor root
    bool writableByOthers = false; // group or others may write it
};

FileSafety inspectFile(const std::string& path);
// The same for a folder (regular stays false).
FileSafety inspectFolder(const std::string& path);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits; empty when it cannot
// be read.
std::string sha256OfFile(const std::string& path);

// The path with every link resolved; empty when it cannot be resolved.
std::string realPathOf(const std::string& path);

// Copies a file: the bytes go to a temporary name in the target's folder, readable and
// writable by this user only, and are renamed over the target once complete. False with
// errno set on failure (the target then stays as it was).
bool copyFilePrivately(const std::string& from, const std::string& to);

bool fileExists(const std::string& path);

} // namespace Platform
