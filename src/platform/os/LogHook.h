#pragma once
// The platform layer sits below the logger, so it reports through a hook that the
// program installs at start (levels as the logger's: 1 verbose .. 4 error).
#include <functional>
#include <string>

namespace Platform {
using LogHook = std::function<void(int level, const char* source, const std::string& text)>;
void setLogHook(LogHook hook);
void log(int level, const char* source, const std::string& text);
} // namespace Platform
