#version 450
#extension GL_GOOGLE_include_directive : require
// The tiles of a line gather's target that may gather light.
#include "ray_tiles.glsl"
