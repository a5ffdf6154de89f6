/*
 * Finds the executable and the user's data folder, and creates folder chains. The lookups return
 * an empty string with errno set on failure, while makeFolders returns the error number itself and
 * calls itself for the parents.
 */
#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

std::string executablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path silently, so a completely filled buffer may hold only part of
        // it. The size doubles from 4096 until the result leaves room, up to 1 MiB.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= 1u << 20) {
            errno = ENAMETOOLONG;
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string dataHome()
{
    // Relative values are invalid by the XDG rules and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        std::vector<char> text(16384);
        int rc = ::getpwuid_r(::getuid(), &entry, text.data(), text.size(), &found);
        if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') {
            // getpwuid_r returns its error instead of setting errno, and returns 0 with a null
            // result when the user has no entry.
            errno = rc != 0 ? rc : ENOENT;
            return {};
        }
        home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/.local/share";
}

int makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return ENOENT;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    // Parents first, each with the same mode.
    size_t cut = path.find_last_of('/');
    // For "/a/b/c" with only "/a" present, this makes "/a/b" first. The recursion ends at an
    // existing folder, the root or a name without a slash.
    if (cut != std::string::npos && cut > 0) {
        if (int rc = makeFolders(path.substr(0, cut), mode); rc != 0)
            return rc;
    }
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return 0;
    int error = errno;
    // Another process may have made it meanwhile.
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error;
}

} // namespace Platform
