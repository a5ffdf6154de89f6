#pragma once
// Loading plugin libraries: dlopen on absolute paths, every symbol bound at load
// (RTLD_NOW) and kept private to the library (RTLD_LOCAL), so that one plugin's names never
// satisfy another's.
#include <string>

namespace Platform {

// The library's handle, or null with the loader's text in error.
void* openLibrary(const std::string& path, std::string& error);
// An exported symbol, or null.
void* findSymbol(void* library, const char* name);
// False with the loader's text in error.
bool closeLibrary(void* library, std::string& error);
// The path of the loaded file (library or program) whose image holds the address, or
// empty.
std::string modulePathOf(const void* address);

} // namespace Platform
