#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 3.
#define RANGE 3
#include "noise_reduction.glsl"
