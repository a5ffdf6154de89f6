#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: bokeh reduced.
#define DIRECT 0
#define CLAMPED 0
#include "bokeh.glsl"
