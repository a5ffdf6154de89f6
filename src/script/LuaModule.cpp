/*
 * Opens one Lua shared library at run time and fills the object's table of function pointers from
 * it. loadModule tries the folders from searchFolders in order, keeps the first candidate that
 * opens, then looks up each listed name; freeModule empties the table before the library is
 * closed. The handle doubles as the loaded flag, so repeated loads or frees do nothing. The folder
 * list is shared by the whole process under a lock, while the handle and pointers belong to one
 * object and are changed without one.
 */
#include "script/LuaModule.h"

#include <cerrno>
#include <mutex>

#include "platform/os/Folders.h"
#include "platform/os/SharedLibrary.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

namespace {

std::mutex foldersLock;
// Null selects the built-in folders; otherwise this is an owned list, read and replaced only under
// foldersLock.
std::vector<std::string>* foldersOverride = nullptr;

std::string executableFolder()
{
    const std::string path = Platform::executablePath();
    // "/opt/app/tool" gives "/opt/app", a bare "tool" gives ".", and "/tool" gives an empty
    // string, which still joins with "/" to a path in the root.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

LuaModule::~LuaModule()
{
    // Destructors are noexcept by default, so an exception from freeModule leaving this one would
    // end the program.
    try {
        freeModule();
    } catch (...) {
        // The loader's refusal is logged by the exception builder; nothing else to do here.
    }
}

void LuaModule::setSearchFolders(std::vector<std::string> folders)
{
    std::lock_guard lock(foldersLock);
    delete foldersOverride;
    // An empty list brings the built-in folders back.
    foldersOverride = folders.empty() ? nullptr : new std::vector<std::string>(std::move(folders));
}

std::vector<std::string> LuaModule::searchFolders()
{
    {
        // The copy is made under the lock, since setSearchFolders deletes the old list.
        std::lock_guard lock(foldersLock);
        if (foldersOverride)
            return *foldersOverride;
    }
    return {executableFolder(), "/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
        "/usr/lib64", "/usr/lib"};
}

void LuaModule::loadModule(const std::string& fileName)
{
    // Once loaded, a call with a different file name keeps the current library.
    if (handle)
        return;
    System::Log::info("Plugin::LuaModule::loadModule", "load script module [%s]", fileName.c_str());
    // The first candidate that exists and loads; a missing file is "not found", one that
    // exists and does not load is not an executable.
    std::string error;
    int code = ENOENT;
    void* library = nullptr;
    for (const std::string& folder : searchFolders()) {
        const std::string path = folder + "/" + fileName;
        if (!System::File::isRegularFile(System::Utf8ToWide(path)))
            continue;
        std::string reason;
        library = Platform::openLibrary(path, reason);
        if (library)
            break;
        // The code stays ENOEXEC even if later folders lack the file.
        code = ENOEXEC;
        error += (error.empty() ? "" : "; ") + reason;
    }
    if (!library) {
        if (error.empty())
            error = fileName + ": not found";
        System::Log::warn("Plugin::LuaModule::loadModule", "%s", error.c_str());
        throw System::Exception::makeLastError("LoadLibrary", "Plugin::LuaModule::loadModule", code);
    }
    handle = library;
    bool complete = true;
// After the first failed lookup the remaining names are skipped; clearPointers then resets those
// already bound.
#define TARVOK2_LUA_BIND(name)                                                                                        \
    if (complete) {                                                                                                   \
        name = reinterpret_cast<decltype(name)>(Platform::findSymbol(handle, #name));                                 \
        complete = name != nullptr;                                                                                   \
    }
    TARVOK2_LUA_FUNCTIONS(TARVOK2_LUA_BIND)
    TARVOK2_LUA_GUARD_FUNCTIONS(TARVOK2_LUA_BIND)
#undef TARVOK2_LUA_BIND
    luaJIT_setmode = reinterpret_cast<decltype(luaJIT_setmode)>(Platform::findSymbol(handle, "luaJIT_setmode"));
    // luaJIT_setmode does not count towards complete: a library without it loads and leaves that
    // pointer null.
    if (!complete) {
        // An incomplete table is never used: the library goes again, so the next use
        // reports the same failure instead of calling a missing function.
        clearPointers();
        std::string ignored;
        Platform::closeLibrary(handle, ignored);
        handle = nullptr;
        throw System::Exception::makeLastError("GetProcAddress", "Plugin::LuaModule::loadModule", ENOENT);
    }
}

void LuaModule::freeModule()
{
    if (!handle)
        return;
    System::Log::info("Plugin::LuaModule::freeModule", "free script module");
    clearPointers();
    // The handle is dropped before closing, so a failed close still leaves the object unloaded and
    // the destructor does not try again.
    void* library = handle;
    handle = nullptr;
    std::string error;
    if (!Platform::closeLibrary(library, error)) {
        System::Log::warn("Plugin::LuaModule::freeModule", "%s", error.c_str());
        throw System::Exception::makeLastError("FreeLibrary", "Plugin::LuaModule::freeModule", EINVAL);
    }
}

void LuaModule::clearPointers()
{
#define TARVOK2_LUA_CLEAR(name) name = nullptr;
    TARVOK2_LUA_FUNCTIONS(TARVOK2_LUA_CLEAR)
    TARVOK2_LUA_GUARD_FUNCTIONS(TARVOK2_LUA_CLEAR)
#undef TARVOK2_LUA_CLEAR
    luaJIT_setmode = nullptr;
}

} // namespace Plugin
