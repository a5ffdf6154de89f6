#version 450
#extension GL_GOOGLE_include_directive : require
// Border pass: small over.
#define SMALL 1
#define PATTERN 0
#define OVER 1
#include "border.glsl"
