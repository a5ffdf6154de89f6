// A guarded call into plugin code beside the plain indirect call it wraps: what the fault
// guard, the failure frame and the disabled check cost per call. Aim: under 200 ns more.
#include <chrono>
#include <cstdio>

#include "plugin/PluginLibrary.h"

namespace {

// Reached through a volatile pointer, so that neither loop can inline it.
void emptyPluginFunction() {}
void (*volatile target)() = &emptyPluginFunction;

template <class F>
double nanosecondsPerCall(long calls, F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(calls);
}

} // namespace

int main()
{
    constexpr long kCalls = 2'000'000;
    const std::u16string label = u"bench";
    double plain = 1e9, guarded = 1e9;
    // The best of five rounds of each, interleaved, so that both see the same machine.
    for (int round = 0; round < 5; ++round) {
        const double p = nanosecondsPerCall(kCalls, [] { target(); });
        const double g = nanosecondsPerCall(kCalls, [&] {
            Plugin::callPluginFunction([] { target(); }, "table.func_proc_video", "bench", label);
        });
        plain = p < plain ? p : plain;
        guarded = g < guarded ? g : guarded;
    }
    std::printf("plain indirect call:   %8.1f ns\n", plain);
    std::printf("guarded plugin call:   %8.1f ns\n", guarded);
    std::printf("guard costs            %8.1f ns more (%.1fx); aim < 200 ns more\n", guarded - plain,
        plain > 0 ? guarded / plain : 0.0);
    return 0;
}
