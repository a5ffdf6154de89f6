#version 450
#extension GL_GOOGLE_include_directive : require
// The soft-shadow filter down the map.
#define AXIS 1
#include "shadow_filter.glsl"
