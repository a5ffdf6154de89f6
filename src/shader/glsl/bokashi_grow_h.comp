#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass on a running sum: grow mode, across.
#define AXIS 0
#define MODE 0
#include "box_line.glsl"
