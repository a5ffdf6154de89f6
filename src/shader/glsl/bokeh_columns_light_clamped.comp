#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: a small kernel walked down the target's columns, in the exponential domain, edges clamped.
#define CLAMPED 1
#define LIGHT 1
#define SIDE 11
#define COLUMNS 4
#include "bokeh_columns.glsl"
