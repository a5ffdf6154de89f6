#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: a small kernel over a block of the input in shared memory.
#define CLAMPED 0
#define LIGHT 0
#include "bokeh_tile.glsl"
