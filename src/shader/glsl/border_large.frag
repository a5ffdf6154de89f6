#version 450
#extension GL_GOOGLE_include_directive : require
// Border pass: large.
#define SMALL 0
#define PATTERN 0
#define OVER 0
#include "border.glsl"
