#pragma once
// Loading plugin libraries: dlopen on absolute paths, every symbol bound at load
// (RTLD_NOW) and kept private to the library (RTLD_LOCAL), so that one plugin's names never
// satisfy another's.
#include <string>

namespace Platform {

// The library's handle, or null with the loader's text in error.
void* openLibrary(const std::string& path, std::string& error);
// The same for a file held open (HeldFile::openName): the loader maps that very file.
// name is the file's own path, which modulePathOf and the fault reports give for it.
void* openLibraryAs(const std::string& openName, const std::string& name, std::string& error);
// Whether a library opened from openName is still in the process (the file loaded twice
// keeps it until its last close).
bool isLibraryLoaded(const std::string& openName);
// The path a library was opened as for the loader's own name of it (dladdr's), else the
// loader's name unchanged.
std::string knownLibraryName(const std::string& loaderName);
// An exported symbol, or null.
void* findSymbol(void* library, const char* name);
// False with the loader's text in error.
bool closeLibrary(void* library, std::string& error);
// The path of the loaded file (library or program) whose image holds the address, or
// empty.
std::string modulePathOf(const void* address);

} // namespace Platform
