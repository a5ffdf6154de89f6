#pragma once
// A canvas reduced to a smaller size with every source pixel taking its share of the
// destination pixel it falls in (an area average), as a reduced picture should look: a
// one-pixel line leaves a faint trace instead of vanishing between two samples.
#include "platform/draw/Canvas.h"

namespace Platform {

// width and height at least 1; a side not smaller than the source's is scaled linearly.
Canvas reduceCanvas(const Canvas& source, int width, int height);

} // namespace Platform
