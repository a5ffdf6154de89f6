#version 450
#extension GL_GOOGLE_include_directive : require
// Border blur pass: mask.
#define PASS 1
#include "border_blur.glsl"
