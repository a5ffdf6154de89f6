#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: bokeh gather.
#define DIRECT 1
#define CLAMPED 0
#include "bokeh.glsl"
