#pragma once
// The process's resident memory, read from /proc: what the benches' memory aims compare.
#include <fstream>
#include <unistd.h>

namespace BenchMemory {

inline long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline double residentMegabytes() { return double(residentKb()) / 1024.0; }

} // namespace BenchMemory
