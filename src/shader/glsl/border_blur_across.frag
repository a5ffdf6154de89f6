#version 450
#extension GL_GOOGLE_include_directive : require
// Border blur pass: across.
#define PASS 2
#include "border_blur.glsl"
