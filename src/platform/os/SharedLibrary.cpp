#include "platform/os/SharedLibrary.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace Platform {

void* openLibrary(const std::string& path, std::string& error, int& code)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        code = errno ? errno : ENOENT;
        error = path + ": not found";
        return nullptr;
    }
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = ::dlerror();
        error = text ? text : path + ": cannot be loaded";
        code = ENOEXEC;
    }
    return handle;
}

void* openFirstLibrary(const std::vector<std::string>& candidates, std::string& error, int& code)
{
    error.clear();
    code = ENOENT;
    for (const std::string& path : candidates) {
        std::string reason;
        int reasonCode = 0;
        if (void* handle = openLibrary(path, reason, reasonCode))
            return handle;
        if (reasonCode != ENOENT)
            code = reasonCode;
        error += (error.empty() ? "" : "; ") + reason;
    }
    return nullptr;
}

void* findSymbol(void* library, const char* name)
{
    return library ? ::dlsym(library, name) : nullptr;
}

bool closeLibrary(void* library, std::string& error)
{
    if (::dlclose(library) == 0)
        return true;
    const char* text = ::dlerror();
    error = text ? text : "dlclose failed";
    return false;
}

} // namespace Platform
