#pragma once
// What the processor offers beyond the x86-64 baseline, asked once at run time: the
// conversion loops built for these extensions fall back to plain code elsewhere.
#include <cpuid.h>

namespace Media::Cpu {

// AVX2 with F16C (half-float conversion). Not every compiler's feature query names F16C, so
// its bit is read from CPUID leaf 1 (ECX bit 29).
inline bool hasAvx2F16C()
{
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0 && __builtin_cpu_supports("avx2");
    }();
    return has;
}

// The same with FMA.
inline bool hasAvx2FmaF16C()
{
    static const bool has = hasAvx2F16C() && __builtin_cpu_supports("fma");
    return has;
}

} // namespace Media::Cpu
