#pragma once
// Decoded pictures and (on a software GPU) GPU images are large heap blocks that the caches
// take and give back all the time. The C library's allocator keeps what is freed in its
// arenas for reuse, so after a cache lets go of pictures the resident size stays as high as
// it ever was instead of near the caches' limits. Giving the free pages back once in a while
// costs little; giving back every large block as it is freed (a fixed mapping threshold)
// made every frame fault its buffers in anew.

#include <functional>

namespace Cache {

// Gives the allocator's free pages back to the system, at most a few times a second: called
// after a cache has taken a new picture, which is when it lets go of old ones.
void returnFreedMemory();

// Gives back everything kept only for reuse when work that held many pictures at once has
// ended (an export), so the idle editor is as large as before it: the GPU's pooled images
// at once, the allocator's free pages through later, which runs the task on a thread of its
// choice (a trim of a large heap takes a tenth of a second, the export's end need not wait).
void returnIdleMemory(const std::function<void(std::function<void()>)>& later);

} // namespace Cache
