#version 450
#extension GL_GOOGLE_include_directive : require
// Directional blur: the samples along the blur vector weigh 1 - i^2 / N^2.
#define WEIGHT(i, n) (1.0 - (i) * (i) / ((n) * (n)))
#include "line_gather.glsl"
