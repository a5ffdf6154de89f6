#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 1.
#define RANGE 1
#include "noise_reduction.glsl"
