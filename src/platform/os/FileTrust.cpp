#include "platform/os/FileTrust.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/RegularFile.h"

namespace Platform {
namespace {

FileSafety judge(const struct stat& info)
{
    FileSafety safety;
    safety.regular = S_ISREG(info.st_mode);
    safety.foreignOwner = info.st_uid != geteuid() && info.st_uid != 0;
    safety.writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return safety;
}

} // namespace

FileSafety inspectFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return judge(info);
}

FileSafety inspectFolder(const std::string& path)
{
    struct stat info {};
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
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::string realPathOf(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

bool copyFilePrivately(const std::string& from, const std::string& to)
{
    const int source = openRegularFile(from);
    if (source < 0)
        return false;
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
    int error = ok ? 0 : errno;
    ::close(source);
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
