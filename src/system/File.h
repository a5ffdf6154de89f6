#pragma once
// A thin file wrapper with the program's errors, whole-file text reading, folder listing
// and the byte buffer of the media readers.
//
// Files opened for writing with mode 1 are written to a temporary file in the same folder
// and renamed over the target by commit(); a writer that is closed or destroyed without
// commit() removes the temporary file, so a failed rewrite keeps the old file.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace System {

class File {
public:
    enum Mode : int {
        kRead = 0,          // read, existing file
        kWrite = 1,         // write, replace atomically at commit()
        kWriteShared = 2,   // write in place, readable meanwhile (the log file)
        kWriteOpen = 3,     // write in place, opened or created, not truncated
        kTemporary = 4,     // read and write, removed when closed
    };

    struct FileEntry {
        std::u16string path;
        uint32_t size = 0;
        int64_t lastWriteTime = 0; // seconds since the epoch
    };

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Expands the path. Throws "failed to open file." with the path as note; kWrite refuses a
    // path that names something other than a file (checkWriteTarget).
    void open(const std::u16string& path, int mode);
    // Throws "failed to open file." with the path and the reason when a rewrite of the path
    // would not replace a file: it names a folder, a FIFO, a device or a socket (links
    // followed). Renaming a new file over a FIFO would take it from whoever reads it, and
    // over a folder it fails only once everything is written. A writer that opens the path
    // itself (a plugin) may stream into a FIFO or a device: with streams only a folder fails.
    static void checkWriteTarget(const std::u16string& path, bool streams = false);
    bool isOpen() const { return fd >= 0; }
    void close();                 // for kWrite: discards the temporary file unless committed
    void commit();                // kWrite: flush, fsync and rename over the target
    void readBlock(void* buffer, size_t bytes);
    void write(const void* buffer, size_t bytes);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void seek(int64_t offset);
    // Starts putting the bytes written in [offset, offset + bytes) on the device without
    // waiting for them, so a long write's commit() has little left to wait for. A hint:
    // failures are left to commit()'s fsync.
    void startWriteback(int64_t offset, int64_t bytes);
    // kWrite, called on the new file before anything is written: from here on the bytes go to
    // the device in large aligned blocks past the page cache (a long run of uncompressed video
    // would otherwise be copied into the cache and written back from it, at several times the
    // processor time and, on a busy cache, at half the rate). Writes back into what was
    // written before (headers patched) still work. Where the file system refuses direct
    // writes, writing stays as it was.
    void streamPastCache();
    uint64_t size() const;
    const std::u16string& path() const { return targetPath; }

    // Whole file as text: UTF-8 when valid, else legacy CP932; stops at the first NUL. A
    // file of more than limit bytes is refused (EFBIG); false with errno on failure.
    static bool read(const std::u16string& path, std::u16string& text, uint64_t limit = UINT64_MAX);
    // Whole file as bytes; false on failure, without logging (a missing file is a normal
    // case for its callers), errno telling why (readErrorText). Only regular files are
    // read: a folder, FIFO or device is refused. A file of more than limit bytes is
    // refused with EFBIG (text formats set a limit: a name inside a file may point at
    // anything).
    static bool readBytes(const std::u16string& path, std::string& bytes, uint64_t limit = UINT64_MAX);
    // The same bytes handed over in pieces of up to 64 KiB, so a large file needs no buffer
    // of its size; sizeHint hears the size first when it is known. On a failure after
    // some pieces the caller has seen them and must drop what it made of them.
    static bool readPieces(const std::u16string& path, const std::function<void(std::string_view)>& take,
        const std::function<void(uint64_t)>& sizeHint = {}, uint64_t limit = UINT64_MAX);
    // Why readBytes or readPieces failed, from the errno they left.
    static std::string readErrorText(int error);
    // Removes the temporaries of any file in the folder that no writer holds: what writers
    // killed before their files were in place left behind (an export's can be gigabytes).
    static void removeStaleTemporaries(const std::u16string& folder);
    // Writes bytes atomically (temporary file renamed over the target).
    static void writeAtomically(const std::u16string& path, std::string_view bytes);

    // pattern: folder/*.ext (expanded by the caller). Files only, extension compared
    // without case and of the same length, sorted by name.
    static std::vector<FileEntry> findFiles(const std::u16string& pattern, const std::u16string* folder = nullptr);
    // Sub-folders whose names do not begin with ".", sorted by name.
    static std::vector<FileEntry> findDirectories(const std::u16string& pattern);
    // Creates a folder and its missing parents; an existing folder is fine.
    static void createDirectory(const std::u16string& path);
    static bool exists(const std::u16string& path);
    static bool isDirectory(const std::u16string& path);
    // Which real folder a path names, links followed: every path to one folder gives the
    // same identity. None when the path names no folder.
    struct FolderIdentity {
        uint64_t device = 0;
        uint64_t node = 0;
        auto operator<=>(const FolderIdentity&) const = default;
    };
    static std::optional<FolderIdentity> folderIdentity(const std::u16string& path);
    static bool isRegularFile(const std::u16string& path);
    // Whether the file is a regular file this process may open for reading; nothing logged.
    static bool canRead(const std::u16string& path);
    static bool remove(const std::u16string& path);
    static void copy(const std::u16string& from, const std::u16string& to); // replaces the target

    // Removes a file when destroyed while armed (a half-written output).
    class DeleteGuard {
    public:
        explicit DeleteGuard(const std::u16string* path) : target(path) {}
        ~DeleteGuard();
        void disarm() { target = nullptr; }
    private:
        const std::u16string* target;
    };

private:
    struct Stream;
    // Ends streaming past the cache: what is held goes to the file.
    void finishStream();

    std::unique_ptr<Stream> stream;
    int fd = -1;
    int openMode = -1;
    bool committed = false;
    std::u16string targetPath;   // expanded
    std::string temporaryPath;   // kWrite and kTemporary
    std::string renameTarget;    // kWrite: the file commit() replaces
};

class DataBuffer {
public:
    DataBuffer() = default;
    ~DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;
    // At least n bytes, size n; contents are not kept when the block grows.
    void allocMemory(uint32_t n);
    uint8_t* data() { return block; }
    const uint8_t* data() const { return block; }
    uint32_t size() const { return used; }
    uint32_t capacity() const { return reserved; }
private:
    uint8_t* block = nullptr;
    uint32_t used = 0;
    uint32_t reserved = 0;
};

} // namespace System
