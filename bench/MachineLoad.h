#pragma once
// The machine's load beside a bench's figures, and a load of our own: on a shared machine a
// figure means little without the load it was taken under, and a program that keeps its
// lead over its anchor only on an idle machine has not kept it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BenchLoad {

// The 1-minute load average, as uptime prints it first; -1 when it cannot be read.
inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = -1;
    file >> one;
    return file ? one : -1;
}

// Busy loops in child processes, like `yes > /dev/null`, for as long as the object lives.
// Each child is ended by its own id.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                children.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    size_t count() const { return children.size(); }

private:
    std::vector<pid_t> children;
};

// "--busy N" among the arguments: N busy loops for the run (0 without it).
inline int busyArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--busy") == 0)
            return std::max(std::atoi(argv[i + 1]), 0);
    return 0;
}

} // namespace BenchLoad
