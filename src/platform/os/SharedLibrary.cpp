#include "platform/os/SharedLibrary.h"

#include <dlfcn.h>
#include <mutex>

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
