#pragma once
// Loading shared libraries (plugins, the Lua engines): dlopen on absolute paths, every
// symbol bound at load (RTLD_NOW) and kept private to the library (RTLD_LOCAL), so that one
// library's names never satisfy another's (two plugins, two Lua builds). The one place that
// calls the dynamic loader.
#include <string>
#include <vector>

namespace Platform {

// The library's handle, or null with the loader's text in error.
void* openLibrary(const std::string& path, std::string& error);
// The same, with an errno-style code on failure: ENOENT when the file does not exist.
void* openLibrary(const std::string& path, std::string& error, int& code);
// The first candidate that loads; every failure's text is joined into error.
void* openFirstLibrary(const std::vector<std::string>& candidates, std::string& error, int& code);
// An exported symbol, or null.
void* findSymbol(void* library, const char* name);
// False with the loader's text in error.
bool closeLibrary(void* library, std::string& error);
// The path of the loaded file (library or program) whose image holds the address, or
// empty.
std::string modulePathOf(const void* address);

} // namespace Platform
