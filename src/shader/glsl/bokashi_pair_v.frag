#version 450
#extension GL_GOOGLE_include_directive : require
// Blur: both grow-mode box passes of one axis in one, down.
#define AXIS 1
#include "box_pair.glsl"
