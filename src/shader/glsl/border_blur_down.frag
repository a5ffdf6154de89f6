#version 450
#extension GL_GOOGLE_include_directive : require
// Border blur pass: down.
#define PASS 3
#include "border_blur.glsl"
