#pragma once
// A canvas reduced to a smaller size with every source pixel taking its share of the
// destination pixel it falls in (an area average), as a reduced picture should look: a
// one-pixel line leaves a faint trace instead of vanishing between two samples.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/draw/Canvas.h"

namespace Platform {

// width and height at least 1; a side not smaller than the source's is scaled linearly.
Canvas reduceCanvas(const Canvas& source, int width, int height);

// The same into a canvas of the size wanted, whose pixels are all written: a picture reduced
// again and again (each frame of a playback) reuses its memory. An 8-bit canvas reduced on
// both sides, by up to 32 times, is averaged in one pass over the source (within a level of
// the exact average), its rows shared with the row helpers.
void reduceCanvasInto(const Canvas& source, Canvas& target);

// Writes source rows [from, to) at rows (the place of row from), pitch bytes apart.
using MakeRows = std::function<void(uint32_t from, uint32_t to, uint8_t* rows, size_t pitch)>;

// Makes the picture's rows with make and reduces it into target as reduceCanvasInto does,
// with the same pixels in both. Where the picture is averaged here, the work goes a band of
// target rows at a time over the row helpers and each target row is summed from the source
// rows just made, while they are still in the cache: the picture is read once, not written
// and then read again from memory.
void makeAndReduce(Canvas& picture, Canvas& target, const MakeRows& make);

} // namespace Platform
