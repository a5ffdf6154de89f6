#version 450
#extension GL_GOOGLE_include_directive : require
// The tiles of a gather along two lines' target that may gather light, by line.
#define LINE_PAIR
#include "ray_tiles.glsl"
