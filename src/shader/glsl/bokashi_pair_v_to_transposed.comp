#version 450
#extension GL_GOOGLE_include_directive : require
// Blur: both grow-mode box passes of one axis on running sums in one, down, the target
// written transposed for the pass across that follows.
#define AXIS 1
#define TRANSPOSED_OUTPUT 1
#include "box_line_pair.glsl"
