#version 450
#extension GL_GOOGLE_include_directive : require
// Frame line pass, painted with the pattern.
#define PATTERN 1
#include "frame_line.glsl"
