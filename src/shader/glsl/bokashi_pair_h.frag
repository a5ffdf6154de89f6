#version 450
#extension GL_GOOGLE_include_directive : require
// Blur: both grow-mode box passes of one axis in one, across.
#define AXIS 0
#include "box_pair.glsl"
