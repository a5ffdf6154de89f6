#pragma once
// Zeroed memory for allocators that hold many small, long-lived blocks. The region is
// aligned to the large-page size and the kernel is asked to back it with large pages and
// to fault it in at once: touching fresh memory page by page costs more than filling it
// on virtual machines, where every first touch traps.
#include <cstddef>

namespace Platform::LargePages {

inline constexpr size_t kRegionBytes = size_t(2) << 20;

// A region of kRegionBytes, or null (errno set) when the system has no memory to give.
// Regions are never given back.
void* reserveRegion();

} // namespace Platform::LargePages
