#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass: zero mode, across.
#define AXIS 0
#define MODE 1
#include "box_pass.glsl"
