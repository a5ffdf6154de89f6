#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: the kernel by rows, edges clamped.
#define CLAMPED 1
#include "bokeh_rows.glsl"
