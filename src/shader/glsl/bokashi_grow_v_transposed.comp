#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass on a running sum: grow mode, down, from a transposed input into a transposed
// target.
#define AXIS 1
#define MODE 0
#define TRANSPOSED_INPUT 1
#define TRANSPOSED_OUTPUT 1
#include "box_line.glsl"
