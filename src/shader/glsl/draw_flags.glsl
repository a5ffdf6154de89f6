// What a textured draw knows of itself before it runs, handed over as the pixel constant
// so that a software rasteriser, which runs every branch of a shader for every pixel,
// compiles the branches it rules out away. Bit 0: every pixel covers at most about one
// texel (no footprint code); bit 1: the draw's blend mode is 0 (no composition code); bit 2:
// no pixel's footprint takes more than two cells each way (no loop over the cells); bit 3:
// every pixel centre lies on a texel centre of the image (no filtering).
#ifndef DRAW_FLAGS_GLSL
#define DRAW_FLAGS_GLSL
layout(constant_id = 0) const uint kDrawFlags = 0u;
const bool kAtMostOneTexel = (kDrawFlags & 1u) != 0u;
const bool kPlainBlend = (kDrawFlags & 2u) != 0u;
const bool kAtMostTwoCells = (kDrawFlags & 4u) != 0u;
const bool kTexelAligned = (kDrawFlags & 8u) != 0u;
#endif
