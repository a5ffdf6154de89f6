#version 450
#extension GL_GOOGLE_include_directive : require
// ラスター down the columns, of random amplitude.
#define VERTICAL
#define RANDOM
#include "raster.glsl"
