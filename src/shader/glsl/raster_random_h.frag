#version 450
#extension GL_GOOGLE_include_directive : require
// ラスター across the rows, of random amplitude.
#define RANDOM
#include "raster.glsl"
