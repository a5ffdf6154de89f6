#version 450
#extension GL_GOOGLE_include_directive : require
// Two ray pairs of the glow in one pass over its light with a margin.
#define LINE_PAIR
#include "glow_ray_margin.glsl"
