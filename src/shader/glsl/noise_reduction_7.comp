#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction over the square of radius 7.
#define RANGE 7
#include "noise_reduction.glsl"
