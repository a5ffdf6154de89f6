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

// A block of at least bytes, aligned to kRegionBytes and a whole number of them, which the
// kernel is asked to back with large pages on first touch; given back with std::free. Null
// when there is no memory. Large pages also keep a direct write's memory in a few long
// physical runs, so the device takes it in a few long pieces rather than one a page.
void* allocate(size_t bytes);

// A block of at least bytes mapped from the system for itself alone, aligned to kRegionBytes,
// asked to be backed with large pages and with its pages made (zeroed) before it is returned;
// unmap gives it back to the system at once. For large blocks that come and go in pools:
// freed to the heap they would stay there, scattered among small blocks. Null when there is
// no memory.
void* map(size_t bytes);
void unmap(void* block, size_t bytes);

// Makes the pages of fresh memory now, by a write of 0 to each (on large pages one trap makes
// a whole region), so that what draws into it later does not trap page by page. Not in one
// populating call: that holds the process's map lock until the last page is made (tens to
// hundreds of milliseconds for a 4K picture on a busy machine), and every other thread that
// maps, unmaps or grows the heap meanwhile waits for it.
void makePages(void* block, size_t bytes);

// Puts the start of the main thread's heap on large pages: the heap grows in steps of
// kHeapBytes, keeps what it frees instead of handing it back and forth, and takes blocks up
// to a frame's size from itself rather than from mappings of their own. Start-up fills
// tens of megabytes with many blocks; page by page that is thousands of traps. Called
// first thing in main, before other threads allocate.
inline constexpr size_t kHeapBytes = size_t(64) << 20;
void useLargePagesForHeap();

} // namespace Platform::LargePages
