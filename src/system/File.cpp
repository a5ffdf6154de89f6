#include "system/File.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/Folders.h"
#include "platform/os/LargePages.h"
#include "platform/os/RegularFile.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace System {

namespace {

// The codes of the faults no system call reports itself: the exception texts take their
// system message from errno values.
constexpr int kWriteFault = EIO;  // the device took no more bytes
constexpr int kReadFault = EIO;   // the file ended before the bytes asked for
constexpr int kOutOfMemory = ENOMEM;

std::string nativePath(const std::u16string& path) { return WideToUtf8(FileName::expand(path)); }

std::string folderOf(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

constexpr size_t kDigits = 16;
constexpr std::string_view kEnd = ".tmp";
// The longest file name the file systems we write to take (NAME_MAX).
constexpr size_t kNameMax = 255;

// The part of a target's name its temporaries begin with: the whole name, or as much of it
// (ending between two characters) as leaves the temporary's name within the system's limit,
// so a target whose name is near the limit can still be written.
std::string_view temporaryBase(std::string_view base)
{
    constexpr size_t kLongest = kNameMax - (2 + kDigits + kEnd.size());
    if (base.size() <= kLongest)
        return base;
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
    return base.substr(0, cut);
}

// Whether name is ".BASE.<16 hex digits>.tmp": a temporary of the file whose name begins
// its temporaries with BASE, or of any file when base is empty.
bool isTemporaryOf(std::string_view name, std::string_view base)
{
    if (base.empty() && name.size() > 2 + kDigits + kEnd.size())
        base = name.substr(1, name.size() - (2 + kDigits + kEnd.size()));
    if (base.empty() || name.size() != 1 + base.size() + 1 + kDigits + kEnd.size() || name[0] != '.'
        || name.substr(1, base.size()) != base || name[1 + base.size()] != '.' || !name.ends_with(kEnd))
        return false;
    const std::string_view digits = name.substr(base.size() + 2, kDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether the descriptor is still the file of that name (nobody removed or replaced it).
bool stillNamed(int fd, const std::string& name)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// A writer holds a lock on its temporary until the file is in place: the temporaries of the
// target (of every file when base is empty) that nobody holds are what killed writers left
// behind, and go.
void removeStaleTemporaries(const std::string& folder, const std::string& base)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!isTemporaryOf(name, temporaryBase(base)))
            continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Creates a new, empty file beside the target whose name cannot collide with another
// writer's, and locks it for as long as it is open; returns its descriptor and fills name.
int createTemporaryBeside(const std::string& target, std::string& name)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string folder = folderOf(target);
    const size_t cut = target.find_last_of('/');
    const std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
    removeStaleTemporaries(folder, base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        name = folder + "/.";
        name += temporaryBase(base);
        name += suffix;
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fd;
        if (fd < 0)
            continue;
        // Another writer's clean-up may have taken the new file for a stale one before the
        // lock: then it is made again under another name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, name))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Case-insensitive wildcard match ("*" any run, "?" one byte) of a file name.
bool matchWildcard(std::string_view pattern, std::string_view name)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The last extension of a name: the text after its last dot, or npos when it has none.
size_t extensionLength(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view::npos : name.size() - dot - 1;
}

int64_t writeTime(const std::filesystem::directory_entry& entry)
{
    struct stat st;
    if (::stat(entry.path().c_str(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

struct Listing {
    std::string folder;
    std::string pattern;
};

Listing splitPattern(const std::u16string& pattern)
{
    std::string path = nativePath(pattern);
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return {".", path};
    return {cut == 0 ? std::string("/") : path.substr(0, cut), path.substr(cut + 1)};
}

// Entries of a folder whose names match the pattern, sorted by name; names that are not
// valid UTF-8 cannot be named again by the program and are left out.
template <class Keep>
std::vector<std::pair<std::string, std::filesystem::directory_entry>> listFolder(const Listing& listing, Keep keep)
{
    std::vector<std::pair<std::string, std::filesystem::directory_entry>> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(listing.folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isValidUtf8(name) || !matchWildcard(listing.pattern, name) || !keep(name, *it))
            continue;
        found.emplace_back(std::move(name), *it);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

} // namespace

// ---- File ----

namespace {

// Moves all bytes through read, write or pwrite, resuming after signals and partial transfers.
template <class Transfer>
void transferAll(Transfer transfer, size_t bytes, const char* call, const char* place, int fault)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = transfer(done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Exception::makeLastError(call, place);
        }
        if (n == 0)
            throw Exception::makeWin32Error(place, fault);
        done += size_t(n);
    }
}

} // namespace

// The bytes from base on, held until a whole block of them can go to the device with one
// direct write; base is a multiple of the device's alignment, as the buffers' addresses are.
// Full blocks are written on the stream's own thread, in order, while the next ones fill.
//
// A direct write ends when the device has taken the bytes, not when they are on the disk: a
// virtual machine's disk keeps them in its host's cache, and commit()'s fsync then waited for
// all of them at once (0.3-1.1 s for an export of 1.9 GB, every frame already written). A
// third thread flushes behind the writes every kFlushBehind bytes, beside them: the device
// writes out while later frames are made, and the last flush has only the last stretch left.
// Short flushes keep each one brief; a write that waits behind one is taken up by the blocks
// in hand. (A flush every 64 MiB on the writing thread itself stalled the writes behind it.)
struct File::Stream {
    static constexpr size_t kAlign = 4096;
    static constexpr size_t kBlock = size_t(8) << 20;
    static constexpr size_t kBlocks = 4;
    static constexpr uint64_t kFlushBehind = uint64_t(32) << 20;

    int cached = -1; // the file's own descriptor
    int direct = -1; // the file opened again, past the cache; -1 once it refused
    uint8_t* buffer = nullptr;
    size_t filled = 0;
    uint64_t base = 0;
    uint64_t position = 0; // where the next write goes, base + filled at most

    // Full blocks before base wait for the thread in order, each with where it goes; the
    // free ones take the next bytes. A direct write now and then takes ten times its usual
    // time (the device's host is busy): with one block in hand the frames waited behind it.
    std::vector<uint8_t*> blocks; // every block, buffer among them (kBlocks)
    std::vector<uint8_t*> freeBlocks;
    std::deque<std::pair<uint8_t*, uint64_t>> pending;
    std::thread writer;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::exception_ptr failure;

    // The flushes behind the writes: every kFlushBehind bytes the writer has put on the
    // device, the flusher is asked for one; asks made while one runs are one. An ask still
    // open when the stream ends is done then, unless the file is being dropped.
    std::thread flusher;
    bool flushingBehind = false; // a flusher runs; set before the writer starts, never after
    uint64_t written = 0;        // bytes the writer thread has written
    uint64_t flushAskedAt = 0;   // written when the last flush was asked for
    bool flushWanted = false;
    bool dropped = false;
    uint32_t flushes = 0; // flushes behind that ended

    ~Stream()
    {
        {
            std::lock_guard lock(mutex);
            dropped = true;
        }
        stopThread();
        if (direct >= 0)
            ::close(direct);
        for (uint8_t* block : blocks)
            std::free(block);
    }
    uint64_t end() const { return base + filled; }

    // Waits for the block being written and the flush running, and ends the threads.
    void stopThread()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (writer.joinable())
            writer.join();
        if (flusher.joinable())
            flusher.join();
    }

    // bytes at offset through the file's cached descriptor.
    static void writeCached(int descriptor, const uint8_t* bytes, size_t count, uint64_t offset)
    {
        transferAll([&](size_t at, size_t n) { return ::pwrite(descriptor, bytes + at, n, off_t(offset + at)); },
            count, "pwrite", "System::File::write", kWriteFault);
    }

    // bytes at offset past the cache; false when the file system refuses (misaligned for
    // it, or no direct writes after all). What a short write leaves goes through the cache.
    bool writeDirect(const uint8_t* bytes, size_t count, uint64_t offset)
    {
        const size_t done = directAt(bytes, count, offset);
        if (done == SIZE_MAX)
            return false;
        if (done < count)
            writeCached(cached, bytes + done, count - done, offset + done);
        return true;
    }

    // Direct writes until done, a failure (thrown), a refusal (SIZE_MAX) or a short write that
    // leaves the rest misaligned (the count written).
    size_t directAt(const uint8_t* bytes, size_t count, uint64_t offset)
    {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(direct, bytes + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EINVAL && done == 0)
                    return SIZE_MAX;
                throw Exception::makeLastError("pwrite", "System::File::write");
            }
            if (n == 0)
                throw Exception::makeWin32Error("System::File::write", kWriteFault);
            done += size_t(n);
            if (done % kAlign != 0)
                return done;
        }
        return done;
    }

    // count bytes of a block (a multiple of kAlign) at offset, past the cache where it can.
    void writeBlock(const uint8_t* bytes, size_t count, uint64_t offset)
    {
        if (direct >= 0 && writeDirect(bytes, count, offset))
            return;
        if (direct >= 0) {
            ::close(direct);
            direct = -1;
        }
        writeCached(cached, bytes, count, offset);
    }

    // Waits until every block before base is written; a failure is thrown here.
    void settle()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pending.empty(); });
        if (failure)
            std::rethrow_exception(std::exchange(failure, nullptr));
    }

    // The buffer is full: it is written on the thread (or here, without one) while a free
    // one fills; with none free, once the oldest is written.
    void passOn()
    {
        if (!writer.joinable()) {
            writeBlock(buffer, kBlock, base);
        } else {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !freeBlocks.empty() || failure; });
                if (failure)
                    std::rethrow_exception(std::exchange(failure, nullptr));
                pending.emplace_back(buffer, base);
                buffer = freeBlocks.back();
                freeBlocks.pop_back();
            }
            changed.notify_all();
        }
        base += kBlock;
        filled = 0;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !pending.empty() || stopping; });
            if (pending.empty() || dropped) // a dropped file's blocks are not written
                return;
            const auto [block, offset] = pending.front();
            lock.unlock();
            std::exception_ptr error;
            try {
                writeBlock(block, kBlock, offset);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !failure)
                failure = error;
            pending.pop_front();
            freeBlocks.push_back(block);
            written += kBlock;
            if (flushingBehind && written - flushAskedAt >= kFlushBehind) {
                flushAskedAt = written;
                flushWanted = true;
            }
            changed.notify_all();
        }
    }

    // The flusher's thread. Its failure fails the file as a write's does: the error it took
    // is not reported to commit()'s fsync again.
    void flushBehind()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return flushWanted || stopping; });
            if (!flushWanted || dropped)
                return;
            flushWanted = false;
            lock.unlock();
            std::exception_ptr error;
            if (::fdatasync(cached) != 0)
                error = std::make_exception_ptr(Exception::makeLastError("fdatasync", "System::File::write"));
            lock.lock();
            if (error && !failure)
                failure = error;
            ++flushes;
        }
    }
};

File::File() = default;

File::~File() { close(); }

void File::streamPastCache()
{
    if (fd < 0 || openMode != kWrite || stream || temporaryPath.empty() || size() != 0)
        return;
    auto s = std::make_unique<Stream>();
    s->direct = ::open(temporaryPath.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (s->direct < 0)
        return;
    s->cached = fd;
    // On large pages: from small ones each block goes to the device in pieces of a page or
    // two, and a virtual machine's disk took twice as long for the same bytes.
    for (size_t i = 0; i < Stream::kBlocks; ++i) {
        auto* block = static_cast<uint8_t*>(Platform::LargePages::allocate(Stream::kBlock));
        if (!block)
            return;
        s->blocks.push_back(block);
    }
    s->buffer = s->blocks.front();
    s->freeBlocks.assign(s->blocks.begin() + 1, s->blocks.end());
    try {
        s->flusher = std::thread([stream = s.get()] { stream->flushBehind(); });
        s->flushingBehind = true;
        s->writer = std::thread([stream = s.get()] { stream->run(); });
    } catch (const std::system_error&) {
        // Without threads each full block is written where it fills (or by the writer alone),
        // and flushed at the end.
    }
    stream = std::move(s);
}

void File::finishStream()
{
    if (!stream)
        return;
    // Held bytes up to the last whole alignment unit past the cache, the rest through it.
    std::unique_ptr<Stream> s = std::move(stream);
    s->settle();
    s->stopThread();
    if (s->failure) // a flush behind that failed after the last block
        std::rethrow_exception(s->failure);
    Log::info("System::File::finishStream", "%s: %.1f MB streamed past the cache, flushes behind the writes: %u",
        WideToUtf8(targetPath).c_str(), double(s->end()) / 1e6, s->flushes);
    const size_t aligned = s->filled / Stream::kAlign * Stream::kAlign;
    if (aligned > 0)
        s->writeBlock(s->buffer, aligned, s->base);
    Stream::writeCached(fd, s->buffer + aligned, s->filled - aligned, s->base + aligned);
    if (::lseek(fd, static_cast<off_t>(s->position), SEEK_SET) < 0)
        throw Exception::makeLastError("lseek", "System::File::write");
}

namespace {

constexpr const char* kFolder = "a folder";

// What a path that is no regular file names, for the reason a write refuses it; null for a
// regular file or nothing at all.
const char* notAFile(const std::string& native)
{
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return nullptr;
    if (S_ISDIR(st.st_mode))
        return kFolder;
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "a device";
}

[[noreturn]] void refuseTarget(const std::string& native, const char* what)
{
    throw Exception::makeFormat("System::File::open", "failed to open file.", "%s (it is %s, not a file)",
        native.c_str(), what);
}

} // namespace

void File::checkWriteTarget(const std::u16string& path, bool streams)
{
    const std::string native = nativePath(path);
    if (const char* what = notAFile(native); what && (!streams || what == kFolder))
        refuseTarget(native, what);
}

void File::open(const std::u16string& path, int mode)
{
    close();
    targetPath = FileName::expand(path);
    std::string native = WideToUtf8(targetPath);
    int fd = -1;
    switch (mode) {
    case kRead:
        // Only regular files: a FIFO would block, a device would never end.
        fd = Platform::openRegularFile(native);
        break;
    case kWrite: {
        // Follow a link to the file it names, so the link itself stays.
        if (char* real = ::realpath(native.c_str(), nullptr)) {
            struct stat st;
            if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                native = real;
            std::free(real);
        }
        if (const char* what = notAFile(native))
            refuseTarget(native, what);
        fd = createTemporaryBeside(native, temporaryPath);
        if (fd >= 0) {
            // A replacement keeps the permissions of the file it replaces.
            struct stat st;
            if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(fd, st.st_mode & 07777);
            renameTarget = native;
        }
        break;
    }
    case kWriteShared:
        fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        break;
    case kWriteOpen:
        fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        break;
    case kTemporary:
        fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            temporaryPath = native;
        break;
    default:
        errno = EINVAL;
        break;
    }
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            errno = EISDIR;
        }
    }
    if (fd < 0) {
        int error = errno;
        temporaryPath.clear();
        renameTarget.clear();
        (void)Exception::makeLastError("open", "System::File::open", error);
        throw Exception::makeFormat("System::File::open", "failed to open file.", "%s", native.c_str());
    }
    this->fd = fd;
    openMode = mode;
    committed = false;
}

void File::close()
{
    stream.reset();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporaryPath.empty() && !committed)
        ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
    renameTarget.clear();
    openMode = -1;
    committed = false;
}

void File::commit()
{
    if (fd < 0 || openMode != kWrite)
        return;
    try {
        finishStream();
    } catch (...) {
        close();
        throw;
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        close();
        throw Exception::makeLastError("fsync", "System::File::commit", error);
    }
    if (::close(fd) != 0) {
        int error = errno;
        fd = -1;
        close();
        throw Exception::makeLastError("close", "System::File::commit", error);
    }
    fd = -1;
    if (::rename(temporaryPath.c_str(), renameTarget.c_str()) != 0) {
        int error = errno;
        close();
        throw Exception::makeLastError("rename", "System::File::commit", error);
    }
    committed = true;
    syncFolder(folderOf(renameTarget));
    close();
}

void File::readBlock(void* buffer, size_t bytes)
{
    auto* out = static_cast<char*>(buffer);
    transferAll([&](size_t at, size_t count) { return ::read(fd, out + at, count); }, bytes, "read",
        "System::File::readBlock", kReadFault);
}

void File::write(const void* buffer, size_t bytes)
{
    if (stream) {
        Stream& s = *stream;
        const auto* in = static_cast<const uint8_t*>(buffer);
        // Into what went to the device before: through the cache, whose pages there end
        // where the held bytes begin.
        if (s.position < s.base) {
            s.settle(); // the block being written may hold them
            const size_t before = size_t(std::min<uint64_t>(bytes, s.base - s.position));
            Stream::writeCached(fd, in, before, s.position);
            s.position += before;
            in += before;
            bytes -= before;
        }
        while (bytes > 0) {
            const size_t at = size_t(s.position - s.base);
            const size_t take = std::min(bytes, Stream::kBlock - at);
            std::memcpy(s.buffer + at, in, take);
            s.filled = std::max(s.filled, at + take);
            s.position += take;
            in += take;
            bytes -= take;
            if (s.filled == Stream::kBlock)
                s.passOn();
        }
        return;
    }
    const auto* in = static_cast<const char*>(buffer);
    transferAll([&](size_t at, size_t count) { return ::write(fd, in + at, count); }, bytes, "write",
        "System::File::write", kWriteFault);
}

void File::seek(int64_t offset)
{
    if (stream && offset >= 0 && uint64_t(offset) <= stream->end()) {
        stream->position = uint64_t(offset);
        return;
    }
    // Past the end streamed so far: the file goes on as it was.
    finishStream();
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw Exception::makeLastError("lseek", "System::File::seek");
}

void File::startWriteback(int64_t offset, int64_t bytes)
{
    // A streamed file's blocks go to the device as they fill.
    if (fd >= 0 && bytes > 0 && !stream)
        (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
}

uint64_t File::size() const
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 0;
    if (stream)
        return std::max(static_cast<uint64_t>(st.st_size), stream->end());
    return static_cast<uint64_t>(st.st_size);
}

bool File::read(const std::u16string& path, std::u16string& text, uint64_t limit)
{
    std::string bytes;
    if (!readBytes(path, bytes, limit))
        return false;
    // Text ends at the first NUL; a UTF-8 byte-order mark is kept as U+FEFF.
    if (size_t nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    text = isValidUtf8(bytes) ? Utf8ToWide(bytes) : legacyToWide(bytes);
    return true;
}

bool File::readPieces(const std::u16string& path, const std::function<void(std::string_view)>& take,
    const std::function<void(uint64_t)>& sizeHint, uint64_t limit)
{
    const int fd = Platform::openRegularFile(nativePath(path));
    if (fd < 0)
        return false;
    int error = 0;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (static_cast<uint64_t>(st.st_size) > limit)
        error = EFBIG;
    else if (st.st_size > 0 && sizeHint)
        sizeHint(static_cast<uint64_t>(st.st_size));
    // The size is counted as well: a file may grow while it is read, and files of the
    // kernel's own folders report no size.
    uint64_t total = 0;
    char chunk[65536];
    while (error == 0) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if ((total += uint64_t(n)) > limit)
            error = EFBIG;
        else
            take(std::string_view(chunk, size_t(n)));
    }
    ::close(fd);
    errno = error;
    return error == 0;
}

bool File::readBytes(const std::u16string& path, std::string& bytes, uint64_t limit)
{
    std::string out;
    if (!readPieces(path, [&out](std::string_view piece) { out.append(piece); },
            [&out](uint64_t size) { out.reserve(size_t(size)); }, limit))
        return false;
    bytes = std::move(out);
    return true;
}

bool File::canRead(const std::u16string& path)
{
    const int fd = Platform::openRegularFile(nativePath(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void File::removeStaleTemporaries(const std::u16string& folder)
{
    const std::string native = nativePath(folder);
    if (!native.empty())
        ::System::removeStaleTemporaries(native, {});
}

std::string File::readErrorText(int error) { return Platform::describeOpenError(error); }

void File::writeAtomically(const std::u16string& path, std::string_view bytes)
{
    File file;
    file.open(path, kWrite);
    file.write(bytes);
    file.commit();
}

std::vector<File::FileEntry> File::findFiles(const std::u16string& pattern, const std::u16string* folder)
{
    std::vector<FileEntry> out;
    const Listing listing = splitPattern(pattern);
    // Only "name.ext" patterns select files, and only names whose own extension is as
    // long as the pattern's ("*.obj" never lists "x.obj2").
    const size_t wanted = extensionLength(listing.pattern);
    if (wanted == std::string_view::npos || wanted == 0 || listing.pattern[listing.pattern.size() - wanted] == '*')
        return out;
    auto keep = [wanted](const std::string& name, const std::filesystem::directory_entry& entry) {
        std::error_code ec;
        return extensionLength(name) == wanted && !entry.is_directory(ec) && entry.is_regular_file(ec);
    };
    std::u16string prefix;
    if (folder) {
        prefix = FileName::expand(*folder);
        if (!prefix.empty() && prefix.back() != u'/' && prefix.back() != u'\\')
            prefix += u'/';
    }
    for (const auto& [name, entry] : listFolder(listing, keep)) {
        std::error_code ec;
        FileEntry e;
        e.path = FileName::expand(prefix + Utf8ToWide(name));
        e.size = static_cast<uint32_t>(entry.file_size(ec));
        e.lastWriteTime = writeTime(entry);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<File::FileEntry> File::findDirectories(const std::u16string& pattern)
{
    std::vector<FileEntry> out;
    auto keep = [](const std::string& name, const std::filesystem::directory_entry& entry) {
        std::error_code ec;
        return name[0] != '.' && entry.is_directory(ec);
    };
    for (const auto& [name, entry] : listFolder(splitPattern(pattern), keep)) {
        FileEntry e;
        e.path = FileName::expand(Utf8ToWide(name));
        e.lastWriteTime = writeTime(entry);
        out.push_back(std::move(e));
    }
    return out;
}

void File::createDirectory(const std::u16string& path)
{
    if (int rc = Platform::makeFolders(nativePath(path), 0777); rc != 0)
        throw Exception::makeLastError("mkdir", "System::File::createDirectory", rc);
}

bool File::exists(const std::u16string& path)
{
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0;
}

bool File::isDirectory(const std::u16string& path)
{
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<File::FolderIdentity> File::folderIdentity(const std::u16string& path)
{
    struct stat st;
    if (::stat(nativePath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool File::isRegularFile(const std::u16string& path)
{
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File::remove(const std::u16string& path) { return ::unlink(nativePath(path).c_str()) == 0; }

void File::copy(const std::u16string& from, const std::u16string& to)
{
    File source;
    source.open(from, kRead);
    File target;
    target.open(to, kWrite);
    std::vector<char> chunk(1 << 20);
    for (uint64_t left = source.size(); left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        source.readBlock(chunk.data(), n);
        target.write(chunk.data(), n);
        left -= n;
    }
    target.commit();
}

File::DeleteGuard::~DeleteGuard()
{
    if (target)
        ::unlink(nativePath(*target).c_str());
}

// ---- DataBuffer ----

DataBuffer::~DataBuffer() { std::free(block); }

void DataBuffer::allocMemory(uint32_t n)
{
    if (reserved < n) {
        // The contents are not needed, so no copy: free first, then take exactly n.
        std::free(block);
        block = nullptr;
        used = reserved = 0;
        block = static_cast<uint8_t*>(std::malloc(n));
        if (!block)
            throw Exception::makeWin32Error("System::DataBuffer::allocMemory", kOutOfMemory);
        reserved = n;
    }
    used = n;
}

} // namespace System
