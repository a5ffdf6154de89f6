#version 450
#extension GL_GOOGLE_include_directive : require
// ラスター down the columns.
#define VERTICAL
#include "raster.glsl"
