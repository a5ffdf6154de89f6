#include "platform/os/Spawn.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

bool spawnDetached(const std::string& path, const std::vector<std::string>& args)
{
    if (path.empty())
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    return ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

} // namespace Platform
