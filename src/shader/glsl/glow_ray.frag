#version 450
#extension GL_GOOGLE_include_directive : require
// A ray pair of the glow.
#include "glow_ray.glsl"
