#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 5.
#define RANGE 5
#include "noise_reduction.glsl"
