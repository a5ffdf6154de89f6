#version 450
#extension GL_GOOGLE_include_directive : require
// Blur: both grow-mode box passes of one axis on running sums in one, across, from the
// transposed picture the pass down wrote.
#define AXIS 0
#define TRANSPOSED_INPUT 1
#include "box_line_pair.glsl"
