#version 450
#extension GL_GOOGLE_include_directive : require
// The soft-shadow filter across the map.
#define AXIS 0
#include "shadow_filter.glsl"
