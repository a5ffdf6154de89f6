#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 4.
#define RANGE 4
#include "noise_reduction.glsl"
