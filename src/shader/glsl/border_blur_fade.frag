#version 450
#extension GL_GOOGLE_include_directive : require
// Border blur pass: fade.
#define PASS 0
#include "border_blur.glsl"
