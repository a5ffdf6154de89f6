#version 450
#extension GL_GOOGLE_include_directive : require
// A ray pair of the glow over its light with a margin.
#include "glow_ray_margin.glsl"
