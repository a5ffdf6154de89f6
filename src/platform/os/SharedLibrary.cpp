#include "platform/os/SharedLibrary.h"

#include <dlfcn.h>
#include <map>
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

// The paths libraries opened from held files stand for, by the name the loader knows.
struct KnownNames {
    std::mutex mutex;
    std::map<std::string, std::string> paths;
};

KnownNames& knownNames()
{
    static KnownNames names;
    return names;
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

void* openLibraryAs(const std::string& openName, const std::string& name, std::string& error)
{
    {
        // Set first: the library's own start-up code may already fault.
        KnownNames& names = knownNames();
        std::lock_guard lock(names.mutex);
        names.paths.insert_or_assign(openName, name);
    }
    return openLibrary(openName, error);
}

bool isLibraryLoaded(const std::string& openName)
{
    std::lock_guard lock(loaderMutex());
    void* library = dlopen(openName.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

std::string knownLibraryName(const std::string& loaderName)
{
    KnownNames& names = knownNames();
    std::lock_guard lock(names.mutex);
    const auto found = names.paths.find(loaderName);
    return found == names.paths.end() ? loaderName : found->second;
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
    return knownLibraryName(info.dli_fname);
}

} // namespace Platform
