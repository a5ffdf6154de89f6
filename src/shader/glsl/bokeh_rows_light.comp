#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: the kernel by rows, in the exponential domain.
#define CLAMPED 0
#define LIGHT 1
#include "bokeh_rows.glsl"
