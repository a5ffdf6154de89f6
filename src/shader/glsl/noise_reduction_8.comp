#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 8.
#define RANGE 8
#include "noise_reduction.glsl"
