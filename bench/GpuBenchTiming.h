#pragma once
// Timing of GPU passes beside a plain memcpy of the same bytes in the same run: frames per
// second, the ratio (memcpy time / pass time) and whether the timed runs made any GPU
// allocation after a warm-up run. The processor time the pass took on all threads is shown
// too: the software device spreads a pass over every core, so on a machine busy with other
// work its wall time shows the other work as much as ours, and its processor time does not.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "media/Direct3DService.h"

namespace GpuBenchTiming {

// Processor seconds the process has used so far, all threads together.
inline double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double seconds = 0;   // wall time per run
    double processor = 0; // processor time per run
};

inline Timing timePerRun(const std::function<void()>& run)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i)
        run();
    int count = 0;
    const double processorStart = processorSeconds();
    const auto start = Clock::now();
    auto now = start;
    while (count < 5 || now - start < std::chrono::milliseconds(800)) {
        run();
        ++count;
        now = Clock::now();
    }
    return {std::chrono::duration<double>(now - start).count() / count,
        (processorSeconds() - processorStart) / count};
}

inline double secondsPerRun(const std::function<void()>& run) { return timePerRun(run).seconds; }

// Prints the pass's figures and returns the ratio.
inline double report(const char* name, size_t bytes, const std::function<void()>& pass)
{
    auto& device = Media::Direct3DService::Get().device();
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    const double copy = secondsPerRun([&] {
        std::memcpy(to.data(), from.data(), bytes);
        from[0] = to[bytes - 1]; // keep the copy from being optimised away
    });
    pass(); // warm-up: pipelines and pooled images are made here
    const uint64_t before = device.allocationCount();
    const Timing timing = timePerRun(pass);
    const uint64_t allocations = device.allocationCount() - before;
    const double seconds = timing.seconds;
    std::printf("%-28s %8.1f fps   %5.2f x memcpy (%.2f ms vs %.2f ms; processor %.2f ms)   allocations %llu\n",
        name, 1.0 / seconds, copy / seconds, seconds * 1e3, copy * 1e3, timing.processor * 1e3,
        static_cast<unsigned long long>(allocations));
    return copy / seconds;
}

} // namespace GpuBenchTiming
