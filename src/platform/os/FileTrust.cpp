/*
 * Judges who could have changed a file or folder, digests file contents and makes private copies.
 * Regular files to read are opened through openRegularFile; a HeldFile then keeps that one
 * descriptor, so its rights, path and digest describe the same open file even when the name later
 * leads elsewhere. Digests by path and by held file share one hashing routine. Failed system calls
 * come back as empty, null, false or worst-case results.
 */
#include "platform/os/FileTrust.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/RegularFile.h"

namespace Platform {
namespace {

// Root is accepted as owner beside the effective user. Mode 0664 masked with 0022 leaves 0020, so
// writableByOthers is set; 0644 leaves 0.
FileSafety judge(const struct stat& info)
{
    FileSafety safety;
    safety.regular = S_ISREG(info.st_mode);
    safety.foreignOwner = info.st_uid != geteuid() && info.st_uid != 0;
    safety.writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return safety;
}

// SHA-256 of the bytes of an open file from its start, read at positions of their own (the
// descriptor's offset stays).
std::string sha256Of(int fd)
{
    // An empty file still yields a digest, that of zero bytes, so an empty string means a failed
    // read.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
        at += n;
    }
    return hash.result().toHex().toStdString();
}

} // namespace

FileSafety inspectFolder(const std::string& path)
{
    struct stat info {};
    // What cannot be examined, or is no folder, reports the worst case: foreign owner and writable
    // by others.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {false, true, true};
    FileSafety safety = judge(info);
    // A sticky folder writable by all (like /tmp) still lets others replace only their
    // own files, but a plugin folder has no reason to be one.
    safety.regular = false;
    return safety;
}

std::string sha256OfFile(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return {};
    std::string digest = sha256Of(fd);
    ::close(fd);
    return digest;
}

std::shared_ptr<HeldFile> HeldFile::open(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    // The constructor is private, out of reach of make_shared. The object owns fd from here and
    // closes it with the last reference.
    return std::shared_ptr<HeldFile>(new HeldFile(fd));
}

HeldFile::~HeldFile() { ::close(descriptor); }

FileSafety HeldFile::safety() const
{
    struct stat info {};
    // On failure all three flags are false, so the owner and write flags mean something only when
    // regular is true.
    if (::fstat(descriptor, &info) != 0)
        return {};
    return judge(info);
}

std::string HeldFile::realPath() const
{
    char target[4096];
    const ssize_t n = ::readlink(openName().c_str(), target, sizeof target - 1);
    // A file removed since it was opened has " (deleted)" after its old name: no path.
    if (n <= 0 || target[0] != '/' || std::string_view(target, size_t(n)).ends_with(" (deleted)"))
        return {};
    return std::string(target, size_t(n));
}

std::string HeldFile::sha256() const { return sha256Of(descriptor); }

std::string HeldFile::openName() const { return "/proc/self/fd/" + std::to_string(descriptor); }

bool copyFilePrivately(const std::string& from, const std::string& to)
{
    const int source = openRegularFile(from);
    if (source < 0)
        return false;
    // Being in the target's folder keeps the rename within one file system, where it replaces the
    // target in one step.
    const std::string temporary = to + ".tmp" + std::to_string(::getpid());
    const int target = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        errno = error;
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // A write may take only part: if 40000 of 65536 bytes go out, the next pass sends the
        // remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(target, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    // Saved before close can overwrite errno. Later steps store their error only while ok holds,
    // so the first failure is the one reported.
    int error = ok ? 0 : errno;
    ::close(source);
    // Flushed before the rename, so that a crash cannot leave the target's name on data that never
    // reached the disk.
    if (::fsync(target) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (::close(target) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), to.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace Platform
