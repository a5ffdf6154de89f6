#version 450
#extension GL_GOOGLE_include_directive : require
// A ray pair of the glow: samples along the ray weigh S((N - i) / N), S(t) = t^2 (3 - 2t).
// The light is mostly empty: the tiles of the result whose lines pass no light (texture1)
// are skipped.
#define WEIGHT(i, n) (((n) - (i)) / (n) * ((n) - (i)) / (n) * (3.0 - 2.0 * ((n) - (i)) / (n)))
#define LIT_TILES
#include "line_gather.glsl"
