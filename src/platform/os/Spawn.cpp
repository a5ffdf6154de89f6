/*
 * Starts programs with this process's environment. Both public calls go through spawnWith and
 * differ only in the function they give it: posix_spawnp searches PATH, posix_spawn does not.
 */
#include "platform/os/Spawn.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

using SpawnFunction = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
    char* const[], char* const[]);

bool spawnWith(SpawnFunction spawn, const std::string& path, const std::vector<std::string>& args)
{
    if (path.empty())
        return false;
    // Borrows the strings' own buffers: path first, then args, then the null that ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // The spawn functions return an error number, not -1 with errno.
    return spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

} // namespace

bool spawnDetached(const std::string& path, const std::vector<std::string>& args)
{
    return spawnWith(&::posix_spawn, path, args);
}

bool spawnDetachedFromPath(const std::string& name, const std::vector<std::string>& args)
{
    return spawnWith(&::posix_spawnp, name, args);
}

} // namespace Platform
