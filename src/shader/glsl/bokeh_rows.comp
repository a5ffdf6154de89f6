#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: the kernel by rows.
#define CLAMPED 0
#define LIGHT 0
#include "bokeh_rows.glsl"
