#version 450
#extension GL_GOOGLE_include_directive : require
// Lens blur pass: a kernel up to 21 wide walked down the target's columns.
#define CLAMPED 0
#define LIGHT 0
#define SIDE 21
#define COLUMNS 4
#include "bokeh_columns.glsl"
