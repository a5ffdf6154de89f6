#pragma once
// What the trust list needs to know of a plugin or script file: who could have written
// it, and a digest of its bytes; and copying files so that nobody else can change them.
// Paths are UTF-8. Nothing here throws.
#include <memory>
#include <string>

namespace Platform {

struct FileSafety {
    bool regular = false;          // exists and is a regular file (links followed)
    bool foreignOwner = false;     // owned by neither this user nor root
    bool writableByOthers = false; // group or others may write it
};

// Who could have written the folder (regular stays false).
FileSafety inspectFolder(const std::string& path);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits; empty when it cannot
// be read.
std::string sha256OfFile(const std::string& path);

// A file held open from the moment it is judged: its rights, its digest and its load all
// concern this one open file, whatever is done to its name meanwhile (a file put in its
// place after the digest was taken is never the one that runs).
class HeldFile {
public:
    // Opens the regular file at path for reading, links followed; null with errno set.
    static std::shared_ptr<HeldFile> open(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // The open file's kind, owner and rights.
    FileSafety safety() const;
    // Where the open file lies, every link resolved; empty when the system does not say.
    std::string realPath() const;
    // SHA-256 of its bytes, as sha256OfFile; empty when they cannot be read.
    std::string sha256() const;
    // A name under which another open (the library loader's) reaches this same file.
    std::string openName() const;

private:
    explicit HeldFile(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};

// Copies a file: the bytes go to a temporary name in the target's folder, readable and
// writable by this user only, and are renamed over the target once complete. False with
// errno set on failure (the target then stays as it was).
bool copyFilePrivately(const std::string& from, const std::string& to);

bool fileExists(const std::string& path);

} // namespace Platform
