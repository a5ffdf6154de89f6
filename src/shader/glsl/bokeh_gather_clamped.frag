#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: bokeh gather clamped.
#define DIRECT 1
#define CLAMPED 1
#include "bokeh.glsl"
