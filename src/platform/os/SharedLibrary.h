#pragma once
// Loading shared libraries by absolute path and finding their symbols: the one place that
// calls the dynamic loader. Libraries load with local symbol binding, so two libraries that
// export the same names (two Lua builds) never see each other's symbols.
#include <string>
#include <vector>

namespace Platform {

// The handle, or null with error filled (the loader's text, and an errno-style code:
// ENOENT when no candidate exists).
void* openLibrary(const std::string& path, std::string& error, int& code);
// The first candidate that loads; every failure's text is joined into error.
void* openFirstLibrary(const std::vector<std::string>& candidates, std::string& error, int& code);
void* findSymbol(void* library, const char* name);
// False with error filled when the loader refuses.
bool closeLibrary(void* library, std::string& error);

} // namespace Platform
