#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 2.
#define RANGE 2
#include "noise_reduction.glsl"
