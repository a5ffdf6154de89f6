// The glow's rays: samples along a ray weigh S((N - i) / N), S(t) = t^2 (3 - 2t). The
// light is mostly empty: the tiles of the result whose lines pass no light (texture1) are
// skipped.
#define WEIGHT(i, n) (((n) - (i)) / (n) * ((n) - (i)) / (n) * (3.0 - 2.0 * ((n) - (i)) / (n)))
#define LIT_TILES
#include "line_gather.glsl"
