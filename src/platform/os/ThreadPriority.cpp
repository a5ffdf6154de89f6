#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace Platform {

namespace {
struct Level {
    int windowsPriority;
    int nice;
};
// Linux threads have their own nice value; these steps keep the order of the levels.
constexpr Level kLevels[] = {
    {-15, 19}, // idle
    {-2, 10},  // lowest
    {-1, 5},   // below normal
    {0, 0},    // normal
    {1, -5},   // above normal
    {2, -10},  // highest
    {15, -20}, // time critical
};
} // namespace

bool niceValueForPriority(int windowsPriority, int& nice)
{
    for (const Level& level : kLevels) {
        if (level.windowsPriority == windowsPriority) {
            nice = level.nice;
            return true;
        }
    }
    return false;
}

// The nice value the program was started with. The levels are steps from it, as thread
// priorities are relative to their process's class: a "lower" thread of a program started
// under nice must not end up above the program itself.
static const int startNice = getpriority(PRIO_PROCESS, 0);

bool setCurrentThreadPriority(int windowsPriority)
{
    int nice = 0;
    if (!niceValueForPriority(windowsPriority, nice)) {
        errno = EINVAL;
        return false;
    }
    nice = std::clamp(startNice + nice, -20, 19);
    // PRIO_PROCESS with a thread id changes that thread alone on Linux.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

} // namespace Platform
