#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass on a running sum: clamp mode, down.
#define AXIS 1
#define MODE 2
#include "box_line.glsl"
