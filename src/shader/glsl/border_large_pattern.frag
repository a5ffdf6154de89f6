#version 450
#extension GL_GOOGLE_include_directive : require
// Border pass: large pattern.
#define SMALL 0
#define PATTERN 1
#include "border.glsl"
