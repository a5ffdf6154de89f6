#include "platform/os/SharedLibrary.h"

#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

namespace Platform {
namespace {

// dlerror's text belongs to the thread but is overwritten by the next call of any dl
// function; one lock keeps each call and its text together.
std::mutex& loaderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string lastError()
{
    const char* text = dlerror();
    return text ? text : "unknown error";
}

} // namespace

void* openLibrary(const std::string& path, std::string& error)
{
    std::lock_guard lock(loaderMutex());
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        error = lastError();
    return library;
}

void* openLibrary(const std::string& path, std::string& error, int& code)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        code = errno ? errno : ENOENT;
        error = path + ": not found";
        return nullptr;
    }
    void* library = openLibrary(path, error);
    if (!library)
        code = ENOEXEC;
    return library;
}

void* openFirstLibrary(const std::vector<std::string>& candidates, std::string& error, int& code)
{
    error.clear();
    code = ENOENT;
    for (const std::string& path : candidates) {
        std::string reason;
        int reasonCode = 0;
        if (void* library = openLibrary(path, reason, reasonCode))
            return library;
        if (reasonCode != ENOENT)
            code = reasonCode;
        error += (error.empty() ? "" : "; ") + reason;
    }
    return nullptr;
}

void* findSymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    std::lock_guard lock(loaderMutex());
    return dlsym(library, name);
}

bool closeLibrary(void* library, std::string& error)
{
    std::lock_guard lock(loaderMutex());
    dlerror();
    if (dlclose(library) == 0)
        return true;
    error = lastError();
    return false;
}

std::string modulePathOf(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace Platform
