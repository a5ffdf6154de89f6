#version 450
#extension GL_GOOGLE_include_directive : require
// Border pass: small pattern.
#define SMALL 1
#define PATTERN 1
#define OVER 0
#include "border.glsl"
