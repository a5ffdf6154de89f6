#pragma once
#include <string>
#include <vector>

namespace Platform {
// Starts a program with an argument vector, never through a shell, and does not wait.
bool spawnDetached(const std::string& path, const std::vector<std::string>& args);
// The same for a program found on PATH (a bare name such as "xdg-open").
bool spawnDetachedFromPath(const std::string& name, const std::vector<std::string>& args);
} // namespace Platform
