#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 6.
#define RANGE 6
#include "noise_reduction.glsl"
