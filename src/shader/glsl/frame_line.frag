#version 450
#extension GL_GOOGLE_include_directive : require
// Frame line pass.
#define PATTERN 0
#include "frame_line.glsl"
