#pragma once
// A canvas reduced to a smaller size with every source pixel taking its share of the
// destination pixel it falls in (an area average), as a reduced picture should look: a
// one-pixel line leaves a faint trace instead of vanishing between two samples.
#include "platform/draw/Canvas.h"

namespace Platform {

// width and height at least 1; a side not smaller than the source's is scaled linearly.
Canvas reduceCanvas(const Canvas& source, int width, int height);

// The same into a canvas of the size wanted, whose pixels are all written: a picture reduced
// again and again (each frame of a playback) reuses its memory. An 8-bit canvas reduced on
// both sides, by up to 32 times, is averaged in one pass over the source (within a level of
// the exact average), its rows shared with the row helpers.
void reduceCanvasInto(const Canvas& source, Canvas& target);

} // namespace Platform
