#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass on a running sum: clamp mode, across, from a transposed input.
#define AXIS 0
#define MODE 2
#define TRANSPOSED_INPUT 1
#include "box_line.glsl"
